#pragma once

// How assistive technology sees the window's own widget classes.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

namespace varcanza {

namespace detail {

template <class Widget, QAccessible::Role role>
QAccessibleInterface* AccessibleAs(const QString& className, QObject* object)
{
    if (className == QLatin1String(Widget::staticMetaObject.className()))
        if (auto* widget = qobject_cast<Widget*>(object))
            return new QAccessibleWidget(widget, role);
    return nullptr;
}

} // namespace detail

// Makes assistive technology see every widget of class Widget in `role`,
// rather than in that of the Qt class it is made from (a bare frame, a
// client area). Call it before such a widget is first looked at; more calls
// do nothing.
template <class Widget, QAccessible::Role role>
void ShowAccessibleAs()
{
    static const bool installed = (QAccessible::installFactory(detail::AccessibleAs<Widget, role>), true);
    Q_UNUSED(installed);
}

} // namespace varcanza
