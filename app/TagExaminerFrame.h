#pragma once

#include "app/TagExaminerData.h"

#include <QWidget>

class QAction;
class QTreeWidget;
class TDRVGradientPanel;

// Every field of every tag of one file as a two-level tree: a group row per tag kind, a row per
// field with its name, content and extended properties. Reads only.
class TTagExaminerFrame : public QWidget {
    Q_OBJECT
public:
    enum Roles { GroupNameRole = Qt::UserRole + 1 };

    explicit TTagExaminerFrame(QWidget* AParent = nullptr);

    // Raises EDRVAudioFile when the file is missing; the tree is then left empty.
    void PopulateFromFile(const QString& AFilename);
    const QString& Filename() const { return FFilename; }

    QTreeWidget* VST() const { return FVST; }
    TDRVGradientPanel* TopPanel() const { return FTopPanel; }
    QAction* CopyValueAction() const { return FCopyValueAction; }
    void SetColumnCaptions(const QStringList& ACaptions);
    // The text the Copy action puts on the clipboard for the first selected row; empty without one.
    QString CopyText() const;

private:
    void CopyValueActionExecute();

    QString FFilename;
    QTreeWidget* FVST = nullptr;
    TDRVGradientPanel* FTopPanel = nullptr;
    QAction* FCopyValueAction = nullptr;
};
