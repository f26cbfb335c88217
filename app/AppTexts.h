#pragma once

#include <QString>
#include <QVariantList>

class QAbstractButton;
class QAction;

// The translated texts of the property windows, with the reference English text used when no
// language is loaded (tests, early start) or a translated format string does not fit its values.
namespace vlk::app {

QString MiscText(int AIndex, const char* ANative);
QString PropText(int AIndex, const char* ANative);
QString MiscFormat(int AIndex, const char* ANative, const QVariantList& AArgs);
QString PropFormat(int AIndex, const char* ANative, const QVariantList& AArgs);

// The button shows its action's caption and enabled state, also once a language file or the
// program changes them, and a click runs the action.
void FollowAction(QAbstractButton* AButton, QAction* AAction);

} // namespace vlk::app
