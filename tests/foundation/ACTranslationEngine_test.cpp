/*
 * Tests the translation engine, which loads a reference ("native") language file and a chosen one.
 * It answers string lookups by category and index, and writes form and object texts into QObject
 * trees, matched by object name, through Qt properties. It also tests TRTTranslationManager, which
 * applies one file, and TrtWrapper, the case-insensitive property layer beneath both. The test
 * classes give each kind of property the engine meets, and their "design" starting values show
 * which properties were left alone. The fixture writes both files into a temporary folder;
 * JournalScope captures the journal so that logged errors can be checked.
 */
#include "foundation/ACTranslationEngine.h"

#include "foundation/Logger.h"
#include "foundation/VLKException.h"
#include "foundation/rtWrapper.h"
#include "support/test_support.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

// A control with a property of every kind a language file can set: strings, an int, an enum,
// flags, string lists, a read-only string and an object pointer. Some property names differ in
// case from the tags in the files.
class TestControl : public QObject {
    Q_OBJECT

public:
    // Registered with Q_ENUM, so the value can be read and written by name ("Left", "Right").
    enum Side { Left, Right };
    Q_ENUM(Side)
    enum Option { Bold = 1, Italic = 2, Underline = 4 };
    // Registered as flags, so a set can be written as text such as "[Bold, Underline]".
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

private:
    // The property is exposed as "Caption" with a capital letter, while the member is lower case.
    // Lookups must therefore ignore case.
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(int width MEMBER width)
    Q_PROPERTY(Side side MEMBER side)
    Q_PROPERTY(Options options READ getOptions WRITE setOptions)
    Q_PROPERTY(QStringList items MEMBER items)
    Q_PROPERTY(QStringList Columns MEMBER columns)
    Q_PROPERTY(QStringList itemsex MEMBER itemsex)
    Q_PROPERTY(QString fixed READ fixed)
    Q_PROPERTY(QObject* buddy MEMBER buddy)

public:
    // The options property is reached through these accessors rather than a member, so written
    // flags go through setOptions.
    Options getOptions() const { return options; }
    void setOptions(Options value) { options = value; }

    // The object name is what the engine matches against an object name in the language file; an
    // empty name is never matched.
    TestControl(QObject* parent, const char* name)
        : QObject(parent)
    {
        setObjectName(QLatin1String(name));
    }
    // This property has no WRITE accessor, so it is read-only. Trying to translate it is an error
    // for its object.
    QString fixed() const { return QStringLiteral("design"); }

    // Every text starts as "design", width as 10 and side as Left, so any value a test did not
    // expect to change can be checked against its start.
    QString caption = QStringLiteral("design");
    QString text = QStringLiteral("design");
    int width = 10;
    Side side = Left;
    Options options;
    QStringList items;
    QStringList columns;
    QStringList itemsex;
    QObject* buddy = nullptr;
};

// An owner whose Header property points at a child holding Columns. For an object marked
// action="true" in the file, the columns are reached through this header.
class TestHeaderOwner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* Header MEMBER header)
public:
    TestHeaderOwner(QObject* parent, const char* name)
        : QObject(parent)
        , columnsHolder(new TestControl(this, ""))
    {
        setObjectName(QLatin1String(name));
        // The same child is kept in columnsHolder so that the test can read the columns written
        // through the header.
        header = columnsHolder;
    }
    TestControl* columnsHolder;
    QObject* header;
};

// A top-level form. Its object name matches a form name in the file, and the form's caption and
// hint attributes set these properties.
class TestForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(QString Hint MEMBER hint)
public:
    explicit TestForm(const char* name) { setObjectName(QLatin1String(name)); }
    QString caption = QStringLiteral("design");
    QString hint = QStringLiteral("design");
};

namespace {

// Wraps the given forms and categories markup in a minimal language document with fixed metadata.
// The parts are inserted as raw text, not escaped.
QByteArray languageFile(const char* forms, const char* categories)
{
    return QByteArray("<language><metadata><name>n</name><author>a</author><language>l</language>"
                      "<modified>m</modified></metadata><forms>")
        + forms + "</forms><categories>" + categories + "</categories></language>";
}

// Points the per-user data folder at a temporary one and runs a journal there.
class JournalScope {
public:
    // Points XDG_DATA_HOME at a temporary folder before the journal starts, so the journal file is
    // created there. The destructor stops the journal and restores the old value; the folder
    // itself goes afterwards, when the members are destroyed.
    JournalScope()
        : m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        StartJournal();
        m_file = LogJournal()->fileName();
    }
    ~JournalScope()
    {
        StopJournal(0);
        qputenv("XDG_DATA_HOME", m_old);
    }
    // The entries written so far, without their time stamps.
    QStringList entries() const
    {
        QStringList result;
        // The journal separates entries with CRLF. Empty parts, such as the one after the last
        // entry, are skipped.
        for (const QString& line :
            QString::fromUtf8(vlktest::readFileBytes(m_file)).split(QStringLiteral("\r\n")))
            if (!line.isEmpty())
                result.append(line.mid(21));
        return result;
    }

private:
    vlktest::TempDir m_dir;
    QByteArray m_old;
    QString m_file;
};

// The reference file has form Dlg, with a caption, a hint and objects Label and Other, plus a form
// NativeOnly. Its categories include MiscStrings 1–2 and two MP3AXSL strings without indexes. The
// chosen file's Dlg has only a caption and objects Label, Bad, Fixed, Deep and List. Its
// categories are MiscStrings 1, an empty MPEGA, Formats (found only there) and a single MP3AXSL
// string.
class Translation : public ::testing::Test {
protected:
    void SetUp() override
    {
        native = dir.file(QStringLiteral("native.xml"));
        chosen = dir.file(QStringLiteral("de.xml"));
        ASSERT_TRUE(vlktest::writeFileBytes(native,
            languageFile("<form name=\"Dlg\" caption=\"Native dialog\" hint=\"Native hint\"><objects>"
                         "<o name=\"Label\"><attributes><Caption>Native label</Caption></attributes></o>"
                         "<o name=\"Other\"><attributes><text>Native other</text></attributes></o>"
                         "</objects></form>"
                         "<form name=\"NativeOnly\" caption=\"From native\"><objects/></form>",
                "<c name=\"MiscStrings\"><s index=\"1\">N1</s><s index=\"2\">N2</s></c>"
                "<c name=\"MPEGA\"><s index=\"1\">M1</s></c>"
                "<c name=\"Properties\"><s index=\"5\">P5</s></c>"
                "<c name=\"FRW Strings\"><s index=\"1\">F1</s></c>"
                "<c name=\"MP3AXSL\"><s>first</s><s>second</s></c>")));
        ASSERT_TRUE(vlktest::writeFileBytes(chosen,
            languageFile(
                "<form name=\"Dlg\" caption=\"Dialog &amp; more\"><objects>"
                "<o name=\"Label\"><attributes><CaptionW>Wide</CaptionW><TEXT>Text</TEXT><width>42</width>"
                "<side>Right</side><options>[Bold, Underline]</options></attributes></o>"
                "<o "
                "name=\"Bad\"><attributes><text>before</text><width>abc</width><Caption>after</Caption></"
                "attributes></o>"
                "<o name=\"Fixed\"><attributes><fixed>x</fixed></attributes></o>"
                "<o name=\"Deep\"><attributes><text>nested</text><items><i>a</i><i>b</i></items>"
                "<columns><c>C1</c><c>C2</c></columns></attributes></o>"
                "<o name=\"List\" "
                "action=\"true\"><attributes><columns><c>H1</c><c>H2</c></columns></attributes></o>"
                "</objects></form>",
                "<c name=\"MiscStrings\"><s index=\"1\">L1</s></c>"
                "<c name=\"MPEGA\"/>"
                "<c name=\"Formats\"><s index=\"1\">only here</s></c>"
                "<c name=\"MP3AXSL\"><s>eins</s></c>")));
    }

    vlktest::TempDir dir;
    QString native;
    QString chosen;
};

} // namespace

// MiscStrings falls back to the reference index by index. An empty chosen MPEGA also falls back. A
// category missing from both files reports its name and id. Formats exists only in the chosen file
// and answers "" for a missing index, where MiscStrings answers "<not found>". Strings without
// indexes are addressed by position from 0. Position 1 of the chosen MP3AXSL gives "" with no
// fall-back. Control lookups read only the chosen file.
TEST_F(Translation, StringsComeFromTheChosenFileThenTheReference)
{
    TACTranslationEngine engine;
    engine.LoadTranslation(native, chosen);
    ASSERT_TRUE(engine.Loaded());
    const struct {
        QString actual;
        const char* expected;
    } cases[] = {
        { engine.MiscString(1), "L1" },
        { engine.MiscString(2), "N2" }, // only in the reference
        { engine.MiscString(3), "<not found>" },
        { engine.MPEGAString(1), "M1" }, // the chosen file's category is empty
        { engine.MPEGAString(12), "<not found>" },
        { engine.PropString(5), "P5" },
        { engine.FormatString(1), "only here" },
        { engine.FormatString(2), "" }, // category only in the chosen file
        { engine.ColumnString(7), "Missing category:VLKColumns id: 7" },
        { engine.FRWDialogString(243), "Missing category:FRW Dialog Strings id: 243" },
        { engine.FRWString(1), "F1" },
        { engine.FRWString(2), "<not found>" },
        { engine.TranslatedFRWString(1), "F1" },
        { engine.GetStringByIndex(QStringLiteral("MP3AXSL"), 0), "eins" },
        { engine.GetStringByIndex(QStringLiteral("MP3AXSL"), 1), "" },
        { engine.GetStringByIndexNative(QStringLiteral("MP3AXSL"), 1), "second" },
        { engine.GetStringByIndex(QStringLiteral("MP3AXSL"), -1), "" },
        { engine.GetStringByControlname(
              QStringLiteral("Dlg"), QStringLiteral("Label"), QStringLiteral("width")),
            "42" },
        { engine.GetStringByControlname(
              QStringLiteral("Dlg"), QStringLiteral("Other"), QStringLiteral("text")),
            "" },
        { engine.GetStringByControlname(
              QStringLiteral("NativeOnly"), QStringLiteral("x"), QStringLiteral("y")),
            "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    // StringCount uses the chosen file's category: MP3AXSL has 1 string there. When a category is
    // absent from the chosen file, the count comes from the reference (Properties: 1). A category
    // absent from both gives -1.
    EXPECT_EQ(engine.StringCount(QStringLiteral("MP3AXSL")), 1);
    EXPECT_EQ(engine.StringCountNative(QStringLiteral("MP3AXSL")), 2);
    EXPECT_EQ(engine.StringCount(QStringLiteral("Properties")), 1);
    EXPECT_EQ(engine.StringCount(QStringLiteral("None")), -1);
}

// With no files loaded, named categories report themselves missing. FRWString instead answers an
// empty string.
TEST(TranslationEngine, WithoutFilesEveryCategoryIsMissing)
{
    TACTranslationEngine engine;
    EXPECT_FALSE(engine.Loaded());
    EXPECT_EQ(engine.MiscString(243), QStringLiteral("Missing category:MiscStrings id: 243"));
    EXPECT_EQ(engine.FRWString(1), QString());
}

// A missing reference file raises an exception and leaves the engine unloaded. A chosen file that
// cannot be parsed is only logged; the engine then loads from the reference alone. Both calls log
// their two paths before checking them, as the journal order shows.
TEST_F(Translation, LoadingWritesItsStepsAndNeedsTheReferenceFile)
{
    JournalScope journal;
    TACTranslationEngine engine;
    const QString missing = dir.file(QStringLiteral("gone/native.xml"));
    try {
        engine.LoadTranslation(missing, chosen);
        FAIL() << "no exception";
    } catch (const EVLKException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File not found: ") + missing);
    }
    EXPECT_FALSE(engine.Loaded());

    // An unclosed document, so parsing the chosen file fails.
    const QString broken = dir.file(QStringLiteral("broken.xml"));
    ASSERT_TRUE(vlktest::writeFileBytes(broken, "<language><forms>"));
    engine.LoadTranslation(native, broken);
    EXPECT_TRUE(engine.Loaded());
    EXPECT_EQ(engine.MiscString(1), QStringLiteral("N1"));

    const QStringList lines = journal.entries();
    // The first entry is skipped, so the checks start at the first path logged for the missing
    // reference file.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[1], QStringLiteral("[Info   ] Native: ") + missing);
    EXPECT_EQ(lines[2], QStringLiteral("[Info   ] LanguageFile: ") + chosen);
    EXPECT_EQ(lines[3], QStringLiteral("[Info   ] Native: ") + native);
    EXPECT_EQ(lines[4], QStringLiteral("[Info   ] LanguageFile: ") + broken);
    EXPECT_EQ(lines[5], QStringLiteral("[Info   ] Before load native"));
    EXPECT_EQ(lines[6], QStringLiteral("[Info   ] After load native"));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("[Info   ] Language file not used: ")))
        << lines[7].toStdString();
}

// Applies form Dlg to a tree holding named controls, an unnamed control and a control nested under
// an unnamed panel. Each one shows one rule of how the engine writes texts.
TEST_F(Translation, FormTextsReachNamedObjectsAtAnyDepth)
{
    JournalScope journal;
    TACTranslationEngine engine;
    engine.LoadTranslation(native, chosen);
    TestForm form("Dlg");
    auto* label = new TestControl(&form, "Label");
    auto* other = new TestControl(&form, "Other");
    auto* bad = new TestControl(&form, "Bad");
    auto* fixed = new TestControl(&form, "Fixed");
    auto* panel = new QObject(&form);
    auto* deep = new TestControl(panel, "Deep");
    deep->columns = QStringList({ "x", "y", "z" });
    deep->itemsex = QStringList({ "e1", "e2", "e3" });
    auto* list = new TestHeaderOwner(&form, "List");
    list->columnsHolder->columns = QStringList({ "h" });
    auto* unnamed = new TestControl(&form, "");

    engine.Translate(&form);

    // The form's caption comes from the chosen form, with &amp; decoded.
    EXPECT_EQ(form.caption, QStringLiteral("Dialog & more"));
    EXPECT_EQ(form.hint, QString()); // the chosen form has no hint
    // A CaptionW entry fills Caption. TEXT reaches the text property despite its case. Width is
    // parsed as a number, side by its enum name, and options as a flags list.
    EXPECT_EQ(label->caption, QStringLiteral("Wide"));
    EXPECT_EQ(label->text, QStringLiteral("Text"));
    EXPECT_EQ(label->width, 42);
    EXPECT_EQ(label->side, TestControl::Right);
    EXPECT_EQ(label->options, TestControl::Options(TestControl::Bold) | TestControl::Underline);
    // The chosen form lacks this object: no fall-back to the reference form.
    EXPECT_EQ(other->text, QStringLiteral("design"));
    // A bad value stops its own object and nothing else.
    EXPECT_EQ(bad->text, QStringLiteral("before"));
    // The bad width stops Bad's remaining entries, so its caption keeps "design" even though a
    // caption comes later in the file.
    EXPECT_EQ(bad->width, 10);
    EXPECT_EQ(bad->caption, QStringLiteral("design"));
    EXPECT_EQ(fixed->fixed(), QStringLiteral("design"));
    // Deep sits under an unnamed panel, yet it is still found by name.
    EXPECT_EQ(deep->text, QStringLiteral("nested"));
    EXPECT_EQ(deep->items, QStringList({ "a", "b" }));
    // List entries are written by position into the entries that already exist. The third column,
    // which the file does not cover, keeps its value "z".
    EXPECT_EQ(deep->columns, QStringList({ "C1", "C2", "z" }));
    // itemsex also takes the column texts. Its third entry "e3" stays, and the journal logs one
    // entry naming Deep and index 2.
    EXPECT_EQ(deep->itemsex, QStringList({ "C1", "C2", "e3" }));
    // The header's list had a single entry, so only "H1" is written and "H2" is dropped.
    EXPECT_EQ(list->columnsHolder->columns, QStringList({ "H1" }));
    // An object with an empty name is never matched, so its text is unchanged.
    EXPECT_EQ(unnamed->text, QStringLiteral("design"));

    const QStringList lines = journal.entries();
    // Each of Bad and Fixed logs exactly one translation error, and the rest of the form is still
    // translated.
    EXPECT_EQ(lines.filter(QStringLiteral("Translation error in Dlg.Bad")).size(), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Translation error in Dlg.Fixed")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("Exception: ItemsEx translation: Deep. Index: 2")).size(), 1);
}

// A form missing from the chosen file is taken from the reference. A form found in neither file is
// left alone, and a null form is ignored.
TEST_F(Translation, FormsMissingFromTheChosenFileComeFromTheReference)
{
    TACTranslationEngine engine;
    engine.LoadTranslation(native, chosen);
    TestForm nativeOnly("NativeOnly");
    engine.Translate(&nativeOnly);
    EXPECT_EQ(nativeOnly.caption, QStringLiteral("From native"));
    TestForm unknown("Unknown");
    engine.Translate(&unknown);
    EXPECT_EQ(unknown.caption, QStringLiteral("design"));
    engine.Translate(nullptr);
}

// TranslateColumnsByName applies form Dlg's entries to a differently named host, but writes only
// columns; text keeps "design". TranslateByName then writes the object texts too, but never the
// host's own caption.
TEST_F(Translation, ByNameSkipsTheFormTextsAndColumnsOnlyTouchesColumns)
{
    TACTranslationEngine engine;
    engine.LoadTranslation(native, chosen);
    TestForm host("Host");
    auto* deep = new TestControl(&host, "Deep");
    deep->columns = QStringList({ "x" });
    engine.TranslateColumnsByName(&host, QStringLiteral("Dlg"));
    EXPECT_EQ(deep->columns, QStringList({ "C1" }));
    EXPECT_EQ(deep->text, QStringLiteral("design"));
    engine.TranslateByName(&host, QStringLiteral("Dlg"));
    EXPECT_EQ(deep->text, QStringLiteral("nested"));
    EXPECT_EQ(host.caption, QStringLiteral("design"));
}

// The manager applies one file directly: the form's own caption, CaptionW and the reference
// fall-back are all skipped. A bad value is raised as an exception instead of being logged.
TEST_F(Translation, OneFileAppliedDirectlyHasNoFallBacksAndRaises)
{
    TRTTranslationManager manager;
    manager.LoadFromFile(chosen);
    TestForm form("Dlg");
    auto* label = new TestControl(&form, "Label");
    // Deep is nested under an unnamed parent, so the manager must also search at any depth.
    auto* deep = new TestControl(new QObject(&form), "Deep");
    deep->columns = QStringList({ "x", "y", "z" });
    manager.Translate(&form);
    EXPECT_EQ(form.caption, QStringLiteral("design"));
    EXPECT_EQ(label->caption, QStringLiteral("design")); // no CaptionW fall-back here
    EXPECT_EQ(label->text, QStringLiteral("Text"));
    EXPECT_EQ(label->side, TestControl::Right);
    EXPECT_EQ(deep->items, QStringList({ "a", "b" }));
    EXPECT_EQ(deep->columns, QStringList({ "C1", "C2", "z" }));

    // Adding an object with an unparsable width makes the whole Translate call throw.
    new TestControl(&form, "Bad");
    EXPECT_THROW(manager.Translate(&form), EVLKException);
}

// Names match without regard to case. Count and AllCount cover every meta-object property,
// including those inherited from QObject, sorted by name without regard to case. A stop name hides
// a property from Property and Count, but HasProperty still reports it, and StopNames returns it
// in lower case. Flags are written without spaces, "[]" clears them, and unknown enum or flag
// names throw.
TEST(rtWrapper, PropertiesByNameWithoutRegardToCase)
{
    TestControl control(nullptr, "c");
    TrtWrapper wrapper(&control);
    EXPECT_TRUE(wrapper.HasProperty(QStringLiteral("CAPTION")));
    EXPECT_FALSE(wrapper.HasProperty(QStringLiteral("missing")));
    EXPECT_EQ(wrapper.AllCount(), control.metaObject()->propertyCount());
    EXPECT_EQ(wrapper.Count(), wrapper.AllCount());
    // Sorted by name.
    for (int i = 1; i < wrapper.Count(); ++i)
        EXPECT_LE(
            wrapper.Property(i - 1)->Name().compare(wrapper.Property(i)->Name(), Qt::CaseInsensitive), 0);

    wrapper.SetStopNames({ QStringLiteral("Caption") });
    EXPECT_TRUE(wrapper.HasProperty(QStringLiteral("caption")));
    EXPECT_EQ(wrapper.Property(QStringLiteral("caption")), nullptr);
    EXPECT_EQ(wrapper.Count(), wrapper.AllCount() - 1);
    EXPECT_EQ(wrapper.StopNames(), QStringList({ QStringLiteral("caption") }));

    control.side = TestControl::Right;
    control.options = TestControl::Options(TestControl::Italic) | TestControl::Underline;
    EXPECT_EQ(wrapper.Property(QStringLiteral("side"))->AsString(), QStringLiteral("Right"));
    EXPECT_EQ(wrapper.Property(QStringLiteral("side"))->EnumNames(), QStringList({ "Left", "Right" }));
    EXPECT_EQ(wrapper.Property(QStringLiteral("options"))->AsString(), QStringLiteral("[Italic,Underline]"));
    wrapper.Property(QStringLiteral("options"))->SetAsString(QStringLiteral("[]"));
    EXPECT_EQ(control.options, TestControl::Options());
    EXPECT_THROW(wrapper.Property(QStringLiteral("side"))->SetAsString(QStringLiteral("Up")), EVLKException);
    EXPECT_THROW(wrapper.Property(QStringLiteral("options"))->SetAsString(QStringLiteral("[Bold,Huge]")),
        EVLKException);
    EXPECT_TRUE(wrapper.Property(QStringLiteral("fixed"))->ReadOnly());

    TestControl other(nullptr, "o");
    control.buddy = &other;
    // An object-pointer property gives its object, and a property of any other type gives null.
    EXPECT_EQ(wrapper.Property(QStringLiteral("buddy"))->AsObject(), &other);
    EXPECT_EQ(wrapper.Property(QStringLiteral("text"))->AsObject(), nullptr);
}

// Qt's controls as a language file meets them: their caption and hint under Qt's own names.
class QtStyleControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString windowTitle MEMBER windowTitle)
    Q_PROPERTY(QString toolTip MEMBER toolTip)

public:
    QString text, title, windowTitle, toolTip;
};

// A group has both title and windowTitle, and the test expects Caption to reach title.
class QtStyleGroup : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString windowTitle MEMBER windowTitle)

public:
    QString title, windowTitle;
};

// A window has only windowTitle, which Caption reaches; it has no property that Hint could map to.
class QtStyleWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString windowTitle MEMBER windowTitle)

public:
    QString windowTitle;
};

TEST(rtWrapper, CaptionAndHintReachTheTextsOfQtControls)
{
    QtStyleControl button;
    QtStyleGroup group;
    QtStyleWindow window;
    TestControl own(nullptr, "own");
    // Each case names the object, the name used to reach it, and the field that must receive the
    // written text.
    struct Case {
        const char* what;
        QObject* object;
        const char* name;
        const QString* field;
    } const cases[] = {
        { "a button's caption is its text", &button, "Caption", &button.text },
        { "names without regard to case", &button, "CAPTION", &button.text },
        { "a hint is the tool tip", &button, "Hint", &button.toolTip },
        { "a group's caption is its title", &group, "Caption", &group.title },
        { "a window's caption is its title bar", &window, "Caption", &window.windowTitle },
        { "a declared caption comes first", &own, "Caption", &own.caption },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrtWrapper wrapper(c.object);
        ASSERT_TRUE(wrapper.HasProperty(QLatin1String(c.name)));
        TrtProperty* property = wrapper.Property(QLatin1String(c.name));
        ASSERT_NE(property, nullptr);
        property->SetAsString(QStringLiteral("translated"));
        EXPECT_EQ(*c.field, QStringLiteral("translated"));
    }
    // The window has no tool tip, so Hint is neither reported nor given.
    TrtWrapper windowWrapper(&window);
    EXPECT_FALSE(windowWrapper.HasProperty(QStringLiteral("Hint")));
    EXPECT_EQ(windowWrapper.Property(QStringLiteral("Hint")), nullptr);
    // A stopped property stays stopped under its other name too.
    TrtWrapper stopped(&button);
    // Stopping "text" also hides "Caption", because on this button Caption reaches text.
    stopped.SetStopNames({ QStringLiteral("text") });
    EXPECT_EQ(stopped.Property(QStringLiteral("Caption")), nullptr);
}

// Once the wrapped object is deleted, a property taken earlier reads as empty and throws when
// written, and the wrapper no longer reports the property.
TEST(rtWrapper, AnObjectThatGoesAwayAnswersNothing)
{
    auto* control = new TestControl(nullptr, "c");
    TrtWrapper wrapper(control);
    TrtProperty* text = wrapper.Property(QStringLiteral("text"));
    delete control;
    EXPECT_EQ(text->AsString(), QString());
    EXPECT_THROW(text->SetAsString(QStringLiteral("x")), EVLKException);
    EXPECT_FALSE(wrapper.HasProperty(QStringLiteral("text")));
}

#include "ACTranslationEngine_test.moc"
