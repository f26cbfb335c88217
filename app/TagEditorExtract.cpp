// The tag grid's "Extract" actions: the focused column's text split by a template into other fields.
#include "app/DVFN2TClass.h"
#include "app/TagEditorFrame.h"

#include "foundation/Logger.h"
#include "foundation/VLKGlobal.h"
#include "uikit/VirtualButtonTree.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <exception>

namespace {

// Only the file name; `defaultSettingsFile` joins it to the program folder's Templates subfolder
// when there is no shared copy.
const QString kDefaultSettingsName = QStringLiteral("FilenameToTagSettings.xml");

// A fresh machine may have no shared copy of the default settings: the program's own folder has one.
QString defaultSettingsFile()
{
    const QString user = TVLKGlobal::FN2TFilename();
    if (QFileInfo::exists(user))
        return user;
    // This fallback path is returned without checking that it exists.
    return TVLKGlobal::GetProgramFolder() + QStringLiteral("Templates/") + kDefaultSettingsName;
}

// Returns the parsed integer, or -1 when the text is not a whole number: "07" gives 7 and "7a"
// gives -1. Zero and negatives such as "-5" come back as they are, so the caller still filters for
// n > 0.
qint32 toPositive(const QString& AText)
{
    bool ok = false;
    const qint32 value = AText.toInt(&ok);
    return ok ? value : -1;
}

} // namespace

void TTagEditorFrame::createExtractActions()
{
    // Each action runs its templates in list order. `ExtractWithTemplate` reads the cell afresh
    // each time, so a later template sees the field as the earlier one left it.
    const auto make = [this](const char* AName, const QString& AText, QStringList ATemplates) {
        auto* action = new QAction(AText, this);
        action->setObjectName(QLatin1String(AName));
        // The template list is captured by value, so each connection keeps its own copy after
        // `make` returns.
        connect(action, &QAction::triggered, this, [this, ATemplates] {
            for (const QString& t : ATemplates)
                ExtractWithTemplate(t);
        });
        return action;
    };
    ExtractRemixAction = make("ExtractRemixAction", QStringLiteral("Extract title (remix)"), {QStringLiteral("%tit (%rmx)"), QStringLiteral("%tit [%rmx]")});
    ExtractSubtitleAction = make("ExtractSubtitleAction", QStringLiteral("Extract title (subtitle)"), {QStringLiteral("%tit (%sti)"), QStringLiteral("%tit [%sti]")});
    ExtractArtistTitleAction = make("ExtractArtistTitleAction", QStringLiteral("Extract artist-title"), {QStringLiteral("%art-%tit")});
    ExtractArtistTitleSlashAction = make("ExtractArtistTitleSlashAction", QStringLiteral("Extract artist/title"), {QStringLiteral("%art/%tit")});
    ExtractTitleArtistAction = make("ExtractTitleArtistAction", QStringLiteral("Extract title-artist"), {QStringLiteral("%tit-%art")});
    ExtractTitleArtistSlashAction = make("ExtractTitleArtistSlashAction", QStringLiteral("Extract title/artist"), {QStringLiteral("%tit/%art")});
    // The submenu lands wherever `FPopupMenu` has reached. `createActions` calls this after Apply,
    // Apply down and a separator, and before the Switch submenu.
    QMenu* extract = FPopupMenu->addMenu(QStringLiteral("Extract"));
    extract->setObjectName(QStringLiteral("ExtractMenu"));
    extract->addActions({ExtractRemixAction, ExtractSubtitleAction});
    extract->addSeparator();
    extract->addActions({ExtractArtistTitleAction, ExtractArtistTitleSlashAction, ExtractTitleArtistAction,
        ExtractTitleArtistSlashAction});
}

void TTagEditorFrame::CreateExtractEngine()
{
    // The extract engine keeps its own settings file. On first use it is seeded from the shared or
    // bundled defaults.
    const QString path = TVLKGlobal::ExtractFN2TFilename();
    if (!QFileInfo::exists(path)) {
        // The folder is created first, because `QFile::copy` does not create missing folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::copy(defaultSettingsFile(), path); // without a copy the engine starts with empty lists
    }
    try {
        // The engine is created, loaded from the same file, and then switched to extract mode, in
        // that order.
        FExtractDataFN2T = TDVFN2TClass::CreateWithTemplate(path);
        FExtractDataFN2T->LoadTemplateFile(path);
        FExtractDataFN2T->SetExtractMode(true);
    } catch (const std::exception& e) {
        // The grid works without it; only extraction is lost.
        FExtractDataFN2T.reset();
        LogMessage(QStringLiteral("The filename to tag engine did not start: %1").arg(QString::fromUtf8(e.what())),
            elError, false);
    }
}

void TTagEditorFrame::ExtractWithTemplate(const QString& ATemplate)
{
    // The column of the focused cell picks the source field for every selected row. It is -1 when
    // no cell has focus.
    const int column = FVST->currentIndex().column();
    if (column < 0 || ATemplate.isEmpty() || !FExtractDataFN2T)
        return;
    // The column's Hint is the field name that `GetContent` and `SetContent` take, such as
    // "cn_title".
    const QString field = FModel->Columns().at(size_t(column)).Hint;
    for (int row : selectedRows()) {
        const QString text = FModel->GetContent(field, row);
        if (text.isEmpty())
            continue;
        TFN2TResultSetPtr result;
        try {
            // A throw on one row is treated like no match, so the remaining rows are still
            // processed.
            result = FExtractDataFN2T->GetResultSetByTemplate(ATemplate, text);
        } catch (const std::exception&) {
            result.reset();
        }
        if (!result || !result->Matched())
            continue;
        // Only non-empty results are written, so a field without a placeholder in the template
        // keeps its existing value.
        const std::pair<const char*, QString> texts[] = {{"cn_artist", result->Artist()}, {"cn_title", result->Title()},
            {"cn_subtitle", result->Subtitle()}, {"cn_remix", result->Remix()}, {"cn_comment", result->Comment()},
            {"cn_album", result->Album()}};
        for (const auto& [name, value] : texts)
            if (!value.isEmpty())
                SetContent(QString::fromLatin1(name), value, row);
        const std::pair<const char*, QString> numbers[] = {
            {"cn_currcd", result->CurrentCD()}, {"cn_totalcd", result->TotalCDs()}, {"cn_year", result->ReleaseYear()}};
        for (const auto& [name, value] : numbers) {
            // Numeric fields are written only when positive: "2" stores 2, while "", "0" or "abc"
            // leave the cell alone.
            const qint32 n = value.isEmpty() ? -1 : toPositive(value);
            if (n > 0)
                SetContent(QString::fromLatin1(name), n, row);
        }
        if (!result->Genre().isEmpty())
            SetContent(QStringLiteral("cn_genre"), result->Genre(), row);
    }
    // The view is repainted once, after every row has been written.
    FVST->viewport()->update();
}
