#pragma once
// The whole automation layer: result codes, identifiers, strings, variants, interfaces,
// object creation, dispatch helpers and the pieces a server module needs.

#include "platform/automation/Bstr.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/DispatchObject.h"
#include "platform/automation/Guid.h"
#include "platform/automation/Interfaces.h"
#include "platform/automation/Runtime.h"
#include "platform/automation/Server.h"
#include "platform/automation/ServerExports.h"
#include "platform/automation/SingleClassModule.h"
#include "platform/automation/Types.h"
#include "platform/automation/Variant.h"
