/*
 * Checks that a language picked in the options dialog is stored under "ActiveLanguage" and
 * triggers a restart notice, and that the next start shows that file's texts in the main window,
 * grid columns, popup menu and dialogs, with reference or built-in texts for whatever the file
 * leaves out. Each test starts with kTestLanguage written into the program folder's Languages
 * subfolder. Modal dialogs are driven by zero-delay timers queued just before the call that opens
 * them, because that call blocks until the dialog closes. restart() replaces the application
 * lifetime so that settings written in one run are read by the next.
 */
#include "GridTestSupport.h"

#include "app/MainFormHooks.h"
#include "app/SaveWizardTemplateDialogForm.h"
#include "app/TrackDialogs.h"
#include "app/VLKMainForm.h"
#include "app/VLKOptionsForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "support/test_support.h"
#include "uikit/DRVBitmapButton.h"
#include "uikit/ElidedLabel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A translation that names a few texts of the main window, the grid's first columns and one
// default column caption; everything else it leaves to the reference file. Texts are named as Qt
// names them ("text", "toolTip") and as language files do ("Caption", "Hint").
const char* const kTestLanguage = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<language>
  <metadata>
    <name>Testisch</name>
    <author>Tests</author>
    <language>Testisch</language>
    <modified>2026-12-12</modified>
  </metadata>
  <forms>
    <form name="VLKMainForm" caption="Velkin Audio Diradudo (Testisch)">
      <objects>
        <object name="OptionsAction" action="true"><attributes><text>Einstellungen...</text></attributes></object>
        <object name="HeaderInfoLabel"><attributes><Caption>Keine Quelldatei</Caption></attributes></object>
        <object name="EditTrackAction" action="true"><attributes><text>Titel bearbeiten...</text></attributes></object>
        <object name="ChangeDestFolderAction" action="true"><attributes><text>Wechseln...</text></attributes></object>
        <object name="DEPanel"><attributes><Caption>Keine Quelldatei gew&#228;hlt.</Caption></attributes></object>
        <object name="WavFTopLabel"><attributes><text>Umschalt und Klick setzt die Marken.</text></attributes></object>
        <object name="MarkStartDRVBitmapButton"><attributes><Hint>Anfang markieren</Hint></attributes></object>
      </objects>
    </form>
    <form name="VLKAddItemsForm" caption="Titel hinzuf&#252;gen">
      <objects>
        <object name="SelectCueAction" action="true"><attributes><text>Durchsuchen...</text></attributes></object>
        <object name="CUERadioButton"><attributes><Caption>Titel aus CUE-Datei</Caption></attributes></object>
      </objects>
    </form>
    <form name="AddEditTSForm">
      <objects>
        <object name="ErrorLabel"><attributes><text>Zu lang</text></attributes></object>
      </objects>
    </form>
    <form name="VLKOptionsForm" caption="Einstellungen">
      <objects>
        <object name="ChangeLangAction" action="true"><attributes><text>&#196;ndern...</text></attributes></object>
        <object name="Label4"><attributes><text>Aktive Sprache:</text></attributes></object>
      </objects>
    </form>
    <form name="SaveWizardTemplateDialogForm">
      <objects>
        <object name="CancelButton"><attributes><text>Abbrechen</text></attributes></object>
      </objects>
    </form>
    <form name="TagEditorFrame">
      <objects>
        <object name="VST"><attributes><columns><c>Nr</c><c>Anfang</c></columns></attributes></object>
        <object name="ApplyAction" action="true"><attributes><text>&#220;bernehmen</text></attributes></object>
        <object name="ExtractRemixAction" action="true"><attributes><Caption>Titel (Remix) trennen</Caption></attributes></object>
        <object name="SwitchWithTitleAction" action="true"><attributes><text>Mit Titel tauschen</text></attributes></object>
      </objects>
    </form>
  </forms>
  <categories>
    <category name="VLKColumns">
      <s index="5">K&#252;nstler</s>
    </category>
    <category name="MiscStrings">
      <s index="3">Keine Titel</s>
    </category>
  </categories>
</language>
)xml";

// Fixture built on the grid test world; it uses the folders, lifetime, messages and settle()
// members of that base fixture.
class LanguageSwitch : public gridtest::GridWorld {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the program folder exists before the language file
        // is written into it and before the registry flags are set.
        GridWorld::SetUp();
        ASSERT_TRUE(vlktest::writeFileBytes(testLanguage(), kTestLanguage));
        quietStart();
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown runs. The hooks are reset to a default
        // TMainFormHooks so that hooks installed by open() do not carry into the next test.
        form.reset();
        MainFormHooks() = TMainFormHooks();
        GridWorld::TearDown();
    }

    QString testLanguage() const
    {
        // The relative part is appended without a separator, so programFolder() has to end with
        // one for this to be a path inside it.
        return folders.programFolder() + QStringLiteral("Languages/Testisch.xml");
    }
    // No update check or sibling-product dialog when the window is first shown.
    static void quietStart()
    {
        // Both flags are off, so the first show opens no dialog that could take the place of the
        // options dialog as the active modal widget.
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("AutoCheckForUpdates"), false);
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("ShowGetVLZ"), false);
    }
    // The context ends (saving "Options.dat") and a new one starts, as a new run of the program.
    void restart()
    {
        // The window goes first, then the old lifetime is reset before the new one is made, so the
        // two contexts never exist at the same time.
        form.reset();
        lifetime.reset();
        lifetime = std::make_unique<ApplicationLifetime>();
    }
    TVLKMainForm& open()
    {
        // The options hooks are installed before the window is built. settle() after show() lets
        // queued start-up work finish before the caller reads any text. The reference stays valid
        // until the next open(), restart() or teardown.
        InstallOptionsHooks();
        form = std::make_unique<TVLKMainForm>();
        form->show();
        settle();
        return *form;
    }
    QString caption(const char* AField) const
    {
        // Looks up the column index by field id and returns that column's horizontal header text
        // as the model reports it.
        const TTagEditorFrame& grid = *form->TagEditorFrame();
        const int column = grid.FindColumnByField(QString::fromLatin1(AField));
        return grid.Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // Picks the row shown as ALanguage in the open picker and presses OK.
    static void pickInOpenPicker(const QString& ALanguage)
    {
        // Runs from a timer while the picker is modal, so the picker is the active modal widget.
        // If it is missing, ASSERT_TRUE leaves only this function, and the test then fails on its
        // later checks.
        auto* picker = qobject_cast<TSaveWizardTemplateDialogForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        picker->grab().save(QStringLiteral(VLK_BINARY_DIR "/language-picker.png"));
        QTreeWidget* list = picker->TemplatesListView;
        // Every row is compared, so the last row whose first column matches becomes current. If
        // none matches, the current row stays unchanged and OK is still pressed.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == ALanguage)
                list->setCurrentItem(list->topLevelItem(i));
        picker->OKButton->click();
    }

    std::unique_ptr<TVLKMainForm> form;
};

TEST_F(LanguageSwitch, PickedLanguageIsStoredAndShownAfterARestart)
{
    TVLKMainForm& first = open();
    ASSERT_EQ(first.OptionsAction->text(), QStringLiteral("Options..."));
    ASSERT_EQ(caption("cn_artist"), QStringLiteral("Artist"));
    // Queued before trigger(): trigger() opens the options modally and returns only once they
    // close, so this zero-delay callback runs inside the dialog's event loop.
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<TVLKOptionsForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(options);
        EXPECT_EQ(options->ToolNameLabel()->text(), QStringLiteral("Options"))
            << "the header shows the caption";
        // Queued in the same way before Button1 opens the picker, so the pick runs inside the
        // picker's own loop.
        QTimer::singleShot(0, [] { pickInOpenPicker(QStringLiteral("Testisch")); });
        options->Button1->click();
    });
    first.OptionsAction->trigger();
    settle();

    // The stored value is the full path of the picked file. The window does not switch at once; it
    // only raises the restart flag.
    EXPECT_EQ(VLKGlobal->Reg()->GetString(QStringLiteral("ActiveLanguage")), testLanguage());
    EXPECT_TRUE(VLKGlobal->NeedsRestart());
    // Exactly one message: the restart notice, which the new language does not translate because
    // its MiscStrings category only names index 3.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), VLKGlobal->TM()->MiscString(54));
    EXPECT_TRUE(messages.first().contains(QStringLiteral("restarted")))
        << "the reference text of the restart notice";
    EXPECT_FALSE(first.isVisible()) << "the window closes after the notice";
    EXPECT_TRUE(QFile::exists(TVLKGlobal::ColumnsFilename()))
        << "the closing sequence saved the column layout";

    // quietStart() runs again after the new lifetime is created, so the flags are set in the
    // context that the second window reads.
    restart();
    quietStart();
    TVLKMainForm& second = open();
    second.grab().save(QStringLiteral(VLK_BINARY_DIR "/main-window-translated.png"));
    // The grid is hidden until a source is open; its header is drawn on its own.
    QHeaderView* header = second.TagEditorFrame()->VST()->header();
    // The header is widened to 900 pixels before it is grabbed, so more than the first columns
    // show in the picture.
    header->resize(900, header->height());
    header->grab().save(QStringLiteral(VLK_BINARY_DIR "/grid-columns-translated.png"));
    EXPECT_EQ(second.OptionsAction->text(), QStringLiteral("Einstellungen..."));
    EXPECT_EQ(second.HeaderInfoLabel()->text(), QStringLiteral("Keine Quelldatei"));
    EXPECT_EQ(second.windowTitle(), QStringLiteral("Velkin Audio Diradudo (Testisch)"));
    EXPECT_EQ(second.ToolNameLabel()->text(), second.windowTitle());
    EXPECT_EQ(caption("cn_artist"), QString::fromUtf8("Künstler"))
        << "a stored layout takes the new language's captions";
    EXPECT_EQ(caption("cn_title"), QStringLiteral("Title"))
        << "a caption the file lacks comes from the reference file";
    EXPECT_EQ(second.AddSplitPartsAction->text(), QStringLiteral("Add tracks..."))
        << "not in the file: as built";
    // Index 7 is missing from the file's MiscStrings, so the reference text is returned.
    EXPECT_EQ(VLKGlobal->TM()->MiscString(7),
        QStringLiteral("The track list will be lost. Do you really want to quit?"));
    // The new context starts with the restart flag cleared, even though the stored language
    // differs from the built-in one.
    EXPECT_FALSE(VLKGlobal->NeedsRestart());

    // The dialogs of the new start speak the language too.
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<TVLKOptionsForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(options);
        options->grab().save(QStringLiteral(VLK_BINARY_DIR "/options-translated.png"));
        EXPECT_EQ(options->windowTitle(), QStringLiteral("Einstellungen"));
        EXPECT_EQ(options->ToolNameLabel()->text(), QStringLiteral("Einstellungen"));
        EXPECT_EQ(options->Label4->text(), QStringLiteral("Aktive Sprache:"));
        EXPECT_EQ(options->Button1->text(), QString::fromUtf8("Ändern..."))
            << "the button follows its action";
        EXPECT_EQ(options->ActiveLanguageLabel->text(), QStringLiteral("Testisch"));
        EXPECT_EQ(options->Label5->text(), QStringLiteral("Temp path:"));
        QTimer::singleShot(0, [] {
            auto* picker = qobject_cast<TSaveWizardTemplateDialogForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(picker);
            EXPECT_EQ(picker->CancelButton->text(), QStringLiteral("Abbrechen"));
            EXPECT_EQ(picker->windowTitle(), QStringLiteral("Select language")) << "from the reference file";
            picker->CancelButton->click();
        });
        options->Button1->click();
        options->CancelButton->click();
    });
    second.OptionsAction->trigger();
    settle();
    // Cancelling both dialogs raises no restart notice, so the window stays shown.
    EXPECT_TRUE(second.isVisible()) << "nothing changed: no restart";
}

// The picker lists a file that is no language file under its name; choosing it must not keep
// the program from starting, and the reference texts then apply.
TEST_F(LanguageSwitch, AnUnreadableChoiceStartsWithTheReferenceTexts)
{
    // A truncated file with no name in its metadata, so the picker lists it under its file name.
    const QString broken = folders.programFolder() + QStringLiteral("Languages/broken.xml");
    ASSERT_TRUE(vlktest::writeFileBytes(broken, "<language><metadata>"));
    TVLKMainForm& first = open();
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<TVLKOptionsForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(options);
        QTimer::singleShot(0, [] { pickInOpenPicker(QStringLiteral("broken.xml")); });
        options->Button1->click();
    });
    first.OptionsAction->trigger();
    settle();
    // The picker stores the path without checking that the file can be read.
    ASSERT_EQ(VLKGlobal->Reg()->GetString(QStringLiteral("ActiveLanguage")), broken);

    restart();
    TVLKMainForm& second = open();
    EXPECT_EQ(second.OptionsAction->text(), QStringLiteral("Options..."));
    EXPECT_EQ(caption("cn_artist"), QStringLiteral("Artist"));
    // messages still holds the restart notice from the first run, so this checks that after the
    // failed load the notice text equals the reference text.
    EXPECT_EQ(VLKGlobal->TM()->MiscString(54), messages.value(0));
}

TEST_F(LanguageSwitch, CancelledPickerChangesNothing)
{
    TVLKMainForm& f = open();
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<TVLKOptionsForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(options);
        // Closing the picker with close() stands in for cancelling it. This runs inside the
        // picker's loop, and the Button1 click below then returns.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        options->Button1->click();
        EXPECT_TRUE(options->isVisible()) << "the options stay open after a cancelled pick";
        options->CancelButton->click();
    });
    f.OptionsAction->trigger();
    settle();
    EXPECT_FALSE(VLKGlobal->NeedsRestart());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(f.isVisible());
    // Only inequality is checked: whatever was stored before stays, and it is not the test file.
    EXPECT_NE(VLKGlobal->Reg()->GetString(QStringLiteral("ActiveLanguage")), testLanguage());
}

// Every window of the main road takes the language's texts for the controls the file names,
// also those built after the base frame translated itself, and keeps its own for the others.
TEST_F(LanguageSwitch, EachWindowShowsTheNamedTextsAndKeepsItsOwnForTheRest)
{
    // The language is stored in the current context first; restart() then ends that context so the
    // next one starts with the language.
    VLKGlobal->Reg()->SetString(QStringLiteral("ActiveLanguage"), testLanguage());
    restart();
    quietStart();
    TVLKMainForm& main = open();
    TTagEditorFrame& grid = *main.TagEditorFrame();
    // Both dialogs are built after the main window, with the window as their parent, and stay on
    // the stack until the test ends.
    TVLKAddItemsForm addItems(QString(), 100, &main);
    TAddEditTSForm stamp(100, &main);
    // Found by object name; ASSERT_TRUE stops the test here, so the case that reads button3 never
    // dereferences a null pointer.
    auto* button3 = main.findChild<QPushButton*>(QStringLiteral("Button3"));
    ASSERT_TRUE(button3);

    // One check: a label printed on failure, a lambda that reads the shown text only when the loop
    // runs, and the expected text as UTF-8.
    struct Case {
        const char* control;
        std::function<QString()> shown;
        const char* expected;
    };
    const Case cases[] = {
        // the main window: a label, a panel's caption, a hint, a button that follows its action
        { "main: WavFTopLabel", [&] { return main.WavFTopLabel->text(); },
            "Umschalt und Klick setzt die Marken." },
        { "main: DEPanel", [&] { return main.DEPanel->Caption(); }, "Keine Quelldatei gewählt." },
        { "main: mark start hint", [&] { return main.MarkStartDRVBitmapButton->toolTip(); },
            "Anfang markieren" },
        { "main: Button3", [&] { return button3->text(); }, "Wechseln..." },
        { "main: not in the file",
            [&] { return vlktest::control<QCheckBox>(main, "PostAnalyseCheckBox").text(); },
            "Analyse files after conversion" },
        { "main: hint not in the file", [&] { return main.MarkEndDRVBitmapButton->toolTip(); },
            "Mark end (requires that a track is selected)" },
        // the grid's popup, its submenus and the window's own items in it
        { "grid: ApplyAction", [&] { return grid.ApplyAction->text(); }, "Übernehmen" },
        { "grid: ExtractRemixAction", [&] { return grid.ExtractRemixAction->text(); },
            "Titel (Remix) trennen" },
        { "grid: SwitchWithTitleAction", [&] { return grid.SwitchWithTitleAction->text(); },
            "Mit Titel tauschen" },
        { "grid: not in the file", [&] { return grid.ApplyDownAction->text(); }, "Apply down" },
        { "grid: EditTSAction copies its pair", [&] { return main.EditTSAction->text(); },
            "Titel bearbeiten..." },
        // the dialogs
        { "add tracks: caption", [&] { return addItems.windowTitle(); }, "Titel hinzufügen" },
        { "add tracks: header title", [&] { return addItems.ToolNameLabel()->text(); }, "Titel hinzufügen" },
        { "add tracks: header line from the reference file",
            [&] { return addItems.HeaderInfoLabel()->text(); }, "Length of the source file: 01:40" },
        { "add tracks: Browse button", [&] { return addItems.BrowseButton->text(); }, "Durchsuchen..." },
        { "add tracks: CUERadioButton", [&] { return addItems.CUERadioButton->text(); },
            "Titel aus CUE-Datei" },
        { "add tracks: not in the file", [&] { return addItems.PartsRadioButton->text(); },
            "Create tracks of equal lengths" },
        { "time stamp: ErrorLabel", [&] { return stamp.ErrorLabel->text(); }, "Zu lang" },
        { "time stamp: not in the file", [&] { return stamp.OKButton->text().remove(u'&'); }, "OK" },
    };
    // fromUtf8 decodes expected texts that hold accented letters, so they compare equal to the
    // translated texts.
    for (const Case& c : cases)
        EXPECT_EQ(c.shown(), QString::fromUtf8(c.expected)) << c.control;

    QMenu* popup = grid.VSTSpTBXPopupMenu();
    const QList<QAction*> items = popup->actions();
    ASSERT_GE(items.size(), 3);
    // The window's three time-stamp actions must be the last three entries, in this order;
    // ASSERT_GE keeps mid() from taking a negative offset.
    EXPECT_EQ(items.mid(items.size() - 3),
        (QList<QAction*> { main.AddTimeStampAction, main.EditTSAction, main.RemoveTimeStampAction }))
        << "the window adds its time-stamp items below the grid's";

    main.grab().save(QStringLiteral(VLK_BINARY_DIR "/main-window-labels-translated.png"));
    // The popup is shown only to take its picture, after settle() has drawn it, and is hidden
    // again so no popup stays open when the test ends.
    popup->popup(main.mapToGlobal(QPoint(40, 40)));
    settle();
    popup->grab().save(QStringLiteral(VLK_BINARY_DIR "/grid-popup-translated.png"));
    popup->hide();
    addItems.grab().save(QStringLiteral(VLK_BINARY_DIR "/add-tracks-translated.png"));
}

// The grid's own column texts: by position from the form named like the frame.
TEST_F(LanguageSwitch, GridColumnsTakeTheFormsTextsByPosition)
{
    // A frame with no main window around it, filled with the default columns, so
    // TranslateColumns() runs on its own.
    TTagEditorFrame grid;
    TVLKMainFormSettings::CreateDefaultColumns(grid);
    const auto captions = [&] { return grid.VST()->ColumnCaptions().mid(0, 3); };

    // With only the reference file loaded, the first three captions keep their built-in texts.
    grid.TranslateColumns();
    EXPECT_EQ(
        captions(), (QStringList { QStringLiteral("#"), QStringLiteral("Start"), QStringLiteral("End") }))
        << "the reference file has no texts for the grid";

    // After the test language is loaded, columns 0 and 1 take its two entries by position, and
    // column 2 keeps "End" because the file lists only two entries.
    VLKGlobal->TM()->LoadTranslation(folders.nativeFile(), testLanguage());
    grid.TranslateColumns();
    EXPECT_EQ(
        captions(), (QStringList { QStringLiteral("Nr"), QStringLiteral("Anfang"), QStringLiteral("End") }));
    EXPECT_EQ(grid.Model()->Columns().at(1).Text, QStringLiteral("Anfang")) << "the model holds the caption";
    // Translation rewrites only Text; Hint keeps the field id that FindColumnByField and similar
    // lookups depend on.
    EXPECT_EQ(grid.Model()->Columns().at(1).Hint, QStringLiteral("cn_startofs")) << "field ids stay";

    TTagEditorFrame empty;
    // A frame with no columns: translating must not fail, and the caption list stays empty.
    empty.TranslateColumns();
    EXPECT_TRUE(empty.VST()->ColumnCaptions().isEmpty()) << "no columns: nothing to name";
}

} // namespace
