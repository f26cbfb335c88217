/*
 * Tests the picture editor dialog through its static ModifyPicture entry point. Each case queues a
 * callback that runs once the dialog opens modally, sets or reads its widgets, and then closes it
 * with reject or the OK button. The test then checks whether OK was enabled, the returned code (1
 * after OK, 2 after reject) and the values written back. The browse test calls the button handler
 * directly on an unshown form, with the file dialog handler swapped out and then restored.
 */
#include "app/APICEditForm.h"
#include "PropertiesTestSupport.h"

#include "uikit/UISeams.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Holds ModifyPicture's return code and the three values it writes back, so each case can check
// them after the dialog has closed.
struct EditResult {
    int result = 0;
    QString description;
    QString filename;
    quint8 type = 0;
};

// Opens the editor, lets AWork act on it, and returns what ModifyPicture gave back.
EditResult runEditor(bool AModifying, const QString& ADescriptions, bool AM4A, const QString& ADescription,
                     const QString& AFilename, quint8 AType, std::function<void(TAPICEditForm&)> AWork)
{
    EditResult r;
    // Starts with 99, a type no case passes in, so a checked type shows that ModifyPicture wrote
    // it.
    r.type = 99;
    // The callback has to be queued first, because ModifyPicture blocks in the modal loop until
    // the callback closes the dialog.
    proptest::onNextModal<TAPICEditForm>(std::move(AWork));
    r.result = TAPICEditForm::ModifyPicture(AModifying, ADescriptions, AM4A, ADescription, AFilename, AType,
                                            r.description, r.filename, r.type);
    return r;
}

} // namespace

TEST(APICEditForm, OkNeedsAnExistingFileAndAFreeDescription)
{
    vlktest::TempDir dir;
    const QString picture = dir.file(QStringLiteral("p.png"));
    ASSERT_TRUE(vlktest::writeFileBytes(picture, "x"));
    // Other pictures' descriptions, separated by CRLF; the empty line at the end stands for a
    // picture with an empty description, which is why the empty case fails.
    const QString others = QStringLiteral("Front\r\nBack\r\n\r\n");
    const struct {
        const char* name;
        bool modifying;
        const char* original;
        const char* typed;
        bool fileExists;
        bool ok;
    } cases[] = {
        { "new description", false, "", "Inlay", true, true },
        { "taken in another case", false, "", "FRONT", true, false },
        { "empty taken by another picture", false, "", "", true, false },
        { "own description kept in another case", true, "Front", "fRoNt", true, true },
        { "own description moved onto another's", true, "Front", "back", true, false },
        { "missing picture file", false, "", "Inlay", false, false },
    };
    // The cases show the name check ignores case, and when modifying, the picture's own original
    // description does not count as taken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts opposite to the expected value, so a callback that never ran makes the check
        // fail.
        bool okEnabled = !c.ok;
        const EditResult r = runEditor(c.modifying, others, false, QString::fromUtf8(c.original),
            c.fileExists ? picture : dir.file(QStringLiteral("missing.png")), 3, [&](TAPICEditForm& f) {
                f.DescriptionEdit()->setText(QString::fromUtf8(c.typed));
                okEnabled = f.OKButton()->isEnabled();
                // Rejecting makes every case return 2 and leaves the description empty, whatever
                // OK's state was.
                f.reject();
            });
        EXPECT_EQ(okEnabled, c.ok);
        EXPECT_EQ(r.result, 2);
        EXPECT_TRUE(r.description.isEmpty());
    }
}

TEST(APICEditForm, TypesAndReturnedValues)
{
    vlktest::TempDir dir;
    const QString picture = dir.file(QStringLiteral("p.png"));
    ASSERT_TRUE(vlktest::writeFileBytes(picture, "x"));

    QString shown;
    EditResult r = runEditor(false, {}, false, {}, picture, 3, [&](TAPICEditForm& f) {
        shown = f.PictureTypeComboBox()->currentText();
        f.DescriptionEdit()->setText(QStringLiteral("New"));
        f.OKButton()->click();
    });
    EXPECT_EQ(shown, QStringLiteral("Cover (front)"));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.description, QStringLiteral("New"));
    EXPECT_EQ(r.filename, picture);
    EXPECT_EQ(r.type, 3);

    // A type beyond the list is offered under its number and kept unless the user picks another.
    r = runEditor(true, QStringLiteral("Odd\r\n"), false, QStringLiteral("Odd"), picture, 200, [&](TAPICEditForm& f) {
        shown = f.PictureTypeComboBox()->currentText();
        EXPECT_EQ(f.PictureTypeComboBox()->count(), 22);
        proptest::saveScreenshot(f, QStringLiteral("picture-editor"));
        f.OKButton()->click();
    });
    EXPECT_EQ(shown, QStringLiteral("Unknown (200)"));
    EXPECT_EQ(r.type, 200);

    // MP4 mode: only the file decides, and the type passed in comes back.
    bool descriptionEnabled = true;
    r = runEditor(false, QStringLiteral("\r\n"), true, {}, {}, 0, [&](TAPICEditForm& f) {
        descriptionEnabled = f.DescriptionEdit()->isEnabled() || f.PictureTypeComboBox()->isEnabled();
        // With no picture path set, OK starts disabled; typing a readable file's path enables it.
        EXPECT_FALSE(f.OKButton()->isEnabled());
        f.PictureEdit()->setText(picture);
        EXPECT_TRUE(f.OKButton()->isEnabled());
        f.OKButton()->click();
    });
    EXPECT_FALSE(descriptionEnabled);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.type, 0);
}

TEST(APICEditForm, BrowseOffersTheReadablePictureFormats)
{
    vlktest::TempDir dir;
    const QString picture = dir.file(QStringLiteral("chosen.png"));
    ASSERT_TRUE(vlktest::writeFileBytes(picture, "x"));
    QString filter;
    // The replacement records the filter it was asked for and returns the prepared file as if the
    // user had picked it; the old handler is kept so it can be restored.
    const auto old = vlk::ui::SetFileDialogHandler([&](const vlk::ui::FileDialogRequest& r) {
        filter = r.filter;
        return QStringList { picture };
    });
    TAPICEditForm form;
    form.BrowseButtonClick();
    // Restored before the checks run, so a failed expectation cannot leave later tests using the
    // fake handler.
    vlk::ui::SetFileDialogHandler(old);
    EXPECT_EQ(form.PictureEdit()->text(), picture);
    EXPECT_TRUE(filter.contains(QStringLiteral("*.png")));
    EXPECT_TRUE(form.OKButton()->isEnabled());
}
