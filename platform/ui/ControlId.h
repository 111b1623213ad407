#pragma once
// Every control of a dialog carries its numeric id (the dynamic property "controlId", set
// in the form or in code), so handlers, tests and other dialogs find controls by id.

#include <QVariant>
#include <QWidget>

namespace platform {

inline constexpr char kControlIdProperty[] = "controlId";

inline void setControlId(QWidget* control, int id)
{
    control->setProperty(kControlIdProperty, id);
}

inline int controlId(const QWidget* control)
{
    const QVariant id = control->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

// The first descendant of `dialog` with the id that is a T, or nullptr.
template<class T = QWidget> T* findControl(const QWidget* dialog, int id)
{
    const QList<T*> children = dialog->findChildren<T*>();
    for (T* child : children) {
        if (controlId(child) == id) {
            return child;
        }
    }
    return nullptr;
}

} // namespace platform
