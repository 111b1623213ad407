#pragma once
// The help page and the two portal pages, opened by the desktop's handler for them.

#include <QString>

// Opens "Doc/Help.htm" under the current directory; a missing page does nothing.
void OpenHelpPage();

// Opens the address held in the text value `valueName` ("Portal" or "Portal2") of the
// program's registry key; a missing key, value or empty address does nothing.
void OpenPortalPage(const QString& valueName);
