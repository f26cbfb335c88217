/*
 * Stores a tag editor column layout as a flat little-endian byte record and restores it. Writer
 * appends 32-bit integers and length-prefixed strings; Reader consumes the same fields in the same
 * order, keeping only the first error and returning zero for every later read, so Read can
 * validate as it goes and report one reason. Capture copies the grid header's state into a
 * TColumnLayout and Apply pushes one back. Write and Read must list the fields in the same order
 * under the same conditions.
 */
#include "app/ColumnLayout.h"

#include "app/TagEditorFrame.h"
#include "taglib/model/ByteView.h"
#include "uikit/VirtualButtonTree.h"

#include <QHeaderView>
#include <QSet>
#include <QtEndian>

namespace {

class Writer {
public:
    void i32(qint32 AValue)
    {
        char raw[4];
        qToLittleEndian(AValue, raw);
        FBytes.append(raw, 4);
    }
    // A string is its length in UTF-16 units followed by each unit as two little-endian bytes, so
    // a surrogate pair takes two units.
    void utf16(const QString& AText)
    {
        i32(qint32(AText.size()));
        for (QChar c : AText) {
            char raw[2];
            qToLittleEndian(c.unicode(), raw);
            FBytes.append(raw, 2);
        }
    }
    QByteArray FBytes;
};

// Reads in order; the first field that does not fit stops everything with a reason.
class Reader {
public:
    explicit Reader(const QByteArray& ABytes)
        : FView(ABytes)
    {
    }
    bool failed() const { return !FError.isEmpty(); }
    const QString& error() const { return FError; }
    // Only the first reason is kept, so the report names the field where reading first went wrong.
    void fail(const QString& AReason)
    {
        if (FError.isEmpty())
            FError = AReason;
    }
    qint32 i32(const char* AField)
    {
        bool ok = false;
        // After a failure no more bytes are read and every field comes back as 0.
        const qint32 value = failed() ? 0 : FView.int32LE(FOffset, &ok);
        if (!failed() && !ok)
            fail(QStringLiteral("truncated at %1").arg(QLatin1String(AField)));
        FOffset += 4;
        return value;
    }
    QString utf16(const char* AField)
    {
        const qint32 length = i32(AField);
        if (failed())
            return {};
        // Checked against what is left before anything is allocated.
        if (length < 0 || !FView.has(FOffset, qint64(length) * 2)) {
            fail(QStringLiteral("%1 length %2 runs past the end").arg(QLatin1String(AField)).arg(length));
            return {};
        }
        QString text(length, Qt::Uninitialized);
        for (qint32 i = 0; i < length; ++i)
            text[i] = QChar(FView.uint16LE(FOffset + 2 * qint64(i)));
        FOffset += 2 * qint64(length);
        return text;
    }
    QString utf8(const char* AField)
    {
        const qint32 length = i32(AField);
        if (failed())
            return {};
        if (length < 0 || !FView.has(FOffset, length)) {
            fail(QStringLiteral("%1 length %2 runs past the end").arg(QLatin1String(AField)).arg(length));
            return {};
        }
        const QString text = QString::fromUtf8(FView.bytes(FOffset, length));
        FOffset += length;
        return text;
    }
    // A layout must end exactly here; leftover bytes make Read fail.
    bool atEnd() const { return FOffset == FView.size(); }

private:
    ByteView FView;
    qint64 FOffset = 0;
    QString FError;
};

} // namespace

QByteArray TColumnLayoutFile::Write(const TColumnLayout& ALayout)
{
    Writer w;
    w.i32(kMarker);
    w.i32(kVersion);
    w.i32(qint32(ALayout.Columns.size()));
    for (const TGridColumn& c : ALayout.Columns) {
        w.utf16(c.Text);
        w.utf16(c.Hint);
        for (qint32 v : { c.Width, c.MinWidth, c.MaxWidth, c.Style, c.ImageIndex, c.Layout, c.Margin, c.Spacing,
                 c.BiDiMode, qint32(c.Options), c.Tag, c.Alignment, c.Color })
            w.i32(v);
        // The caption alignment is present only when its option bit is set; Read tests the same
        // bit before reading it.
        if (c.Options & coUseCaptionAlignment)
            w.i32(c.CaptionAlignment);
    }
    // The position table has one entry per column and is left out when there are none.
    if (!ALayout.Columns.empty())
        for (qint32 p : ALayout.Positions)
            w.i32(p);
    w.i32(ALayout.DefaultColumnWidth);
    for (qint32 v : { ALayout.AutoSizeIndex, ALayout.BackgroundColor, ALayout.Height, ALayout.Options,
             ALayout.Style, ALayout.FontColor, ALayout.FontHeight })
        w.i32(v);
    const QByteArray font = ALayout.FontName.toUtf8();
    // The font name goes out as UTF-8 with a byte-count prefix, unlike the UTF-16 column strings.
    w.i32(qint32(font.size()));
    w.FBytes.append(font);
    for (qint32 v : { ALayout.FontPitch, ALayout.FontStyle, ALayout.MainColumn, ALayout.SortColumn,
             ALayout.SortDirection, ALayout.ParentFont, ALayout.MaxHeight, ALayout.MinHeight, ALayout.DefaultHeight,
             ALayout.MaxHeightPercent, ALayout.MaxWidthPercent, ALayout.MinHeightPercent, ALayout.MinWidthPercent })
        w.i32(v);
    return w.FBytes;
}

std::optional<TColumnLayout> TColumnLayoutFile::Read(const QByteArray& ABytes, QString* AReason)
{
    Reader r(ABytes);
    TColumnLayout layout;
    // Every exit passes through here: a record that parsed but left bytes unread fails too, and on
    // failure the reason goes to AReason when one is given.
    const auto done = [&]() -> std::optional<TColumnLayout> {
        if (!r.failed() && !r.atEnd())
            r.fail(QStringLiteral("bytes after the header"));
        if (r.failed()) {
            if (AReason)
                *AReason = r.error();
            return std::nullopt;
        }
        return layout;
    };
    const qint32 marker = r.i32("marker");
    const qint32 version = r.i32("version");
    if (!r.failed() && (marker != kMarker || version != kVersion))
        r.fail(QStringLiteral("not a layout of version %1").arg(kVersion));
    const qint32 count = r.i32("column count");
    // The count is checked before any column is read, so a damaged count cannot drive a huge loop.
    if (!r.failed() && (count <= 0 || count > TTagEditorModel::kMaxColumns))
        r.fail(QStringLiteral("column count %1 outside 1..%2").arg(count).arg(TTagEditorModel::kMaxColumns));
    if (r.failed())
        return done();
    QSet<QString> seen;
    for (qint32 i = 0; i < count && !r.failed(); ++i) {
        TGridColumn c;
        c.Text = r.utf16("text");
        c.Hint = r.utf16("hint");
        c.Width = r.i32("width");
        c.MinWidth = r.i32("minimum width");
        c.MaxWidth = r.i32("maximum width");
        c.Style = r.i32("style");
        c.ImageIndex = r.i32("image index");
        c.Layout = r.i32("layout");
        c.Margin = r.i32("margin");
        c.Spacing = r.i32("spacing");
        c.BiDiMode = r.i32("bidirectional mode");
        const qint32 options = r.i32("options");
        c.Tag = r.i32("tag");
        c.Alignment = r.i32("alignment");
        c.Color = r.i32("colour");
        if (r.failed())
            break;
        // Options are stored in 32 bits but held in 16; 0x10000 or a negative value is rejected
        // rather than truncated.
        if (options < 0 || options > 0xFFFF)
            r.fail(QStringLiteral("options %1 of column %2 are no 16-bit set").arg(options).arg(i));
        c.Options = quint16(options);
        if (c.Options & coUseCaptionAlignment)
            c.CaptionAlignment = r.i32("caption alignment");
        // The hint is the column's field id: each must pass IsKnownField and appear once, so no
        // field can fill two columns.
        if (!TVLQTreeHelper::IsKnownField(c.Hint))
            r.fail(QStringLiteral("unknown field id \"%1\"").arg(c.Hint));
        else if (seen.contains(c.Hint))
            r.fail(QStringLiteral("field id \"%1\" twice").arg(c.Hint));
        seen.insert(c.Hint);
        if (c.Width < 0 || c.Width > kMaxWidth || c.MinWidth < 0 || c.MinWidth > kMaxWidth || c.MaxWidth < 0
            || c.MaxWidth > kMaxWidth)
            r.fail(QStringLiteral("a width of column %1 outside 0..%2").arg(i).arg(kMaxWidth));
        layout.Columns.push_back(std::move(c));
    }
    // Each index must be in range and unused: with three columns, 2,0,1 passes and 0,0,1 fails at
    // the second 0.
    std::vector<bool> used(size_t(std::max(count, 0)), false);
    for (qint32 i = 0; i < count && !r.failed(); ++i) {
        const qint32 index = r.i32("position table");
        if (!r.failed() && (index < 0 || index >= count || used[size_t(index)]))
            r.fail(QStringLiteral("the position table is no permutation"));
        else if (!r.failed())
            used[size_t(index)] = true;
        layout.Positions.push_back(index);
    }
    // The header fields are read without range checks; after an earlier failure they all come back
    // as 0 and done reports the first reason.
    layout.DefaultColumnWidth = r.i32("default column width");
    layout.AutoSizeIndex = r.i32("auto-size column");
    layout.BackgroundColor = r.i32("background colour");
    layout.Height = r.i32("height");
    layout.Options = r.i32("header options");
    layout.Style = r.i32("header style");
    layout.FontColor = r.i32("font colour");
    layout.FontHeight = r.i32("font height");
    layout.FontName = r.utf8("font name");
    layout.FontPitch = r.i32("font pitch");
    layout.FontStyle = r.i32("font style");
    layout.MainColumn = r.i32("main column");
    layout.SortColumn = r.i32("sort column");
    layout.SortDirection = r.i32("sort direction");
    layout.ParentFont = r.i32("parent font");
    layout.MaxHeight = r.i32("maximum height");
    layout.MinHeight = r.i32("minimum height");
    layout.DefaultHeight = r.i32("default height");
    layout.MaxHeightPercent = r.i32("maximum height percent");
    layout.MaxWidthPercent = r.i32("maximum width percent");
    layout.MinHeightPercent = r.i32("minimum height percent");
    layout.MinWidthPercent = r.i32("minimum width percent");
    return done();
}

TColumnLayout TColumnLayoutFile::Capture(const TTagEditorFrame& AFrame)
{
    TColumnLayout layout;
    const QHeaderView* header = AFrame.VST()->header();
    const auto& columns = AFrame.Model()->Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        TGridColumn c = columns[i];
        const int section = int(i);
        const bool hidden = header->isSectionHidden(section);
        // The header size is taken only for shown columns; a hidden one keeps the model's stored
        // width.
        if (!hidden)
            c.Width = std::clamp(header->sectionSize(section), 0, kMaxWidth);
        // The visible bit follows the header, and every column is saved as resizable and draggable
        // whatever it had before.
        c.Options = quint16((c.Options & ~coVisible) | (hidden ? 0 : coVisible) | coResizable | coDraggable);
        layout.Columns.push_back(c);
    }
    layout.Positions.resize(columns.size());
    for (int section = 0; section < int(columns.size()); ++section)
        layout.Positions[size_t(header->visualIndex(section))] = section;
    layout.DefaultColumnWidth = header->defaultSectionSize();
    layout.Height = header->height();
    layout.FontName = header->font().family();
    // A font set in pixels stores its pixel size, otherwise its point size.
    layout.FontHeight = header->font().pixelSize() > 0 ? header->font().pixelSize() : header->font().pointSize();
    // No sort column is stored: rows are in the user's order when the next run starts.
    layout.SortColumn = -1;
    return layout;
}

void TColumnLayoutFile::Apply(TTagEditorFrame& AFrame, const TColumnLayout& ALayout)
{
    // An open editor is closed before the columns under it are replaced.
    AFrame.PerformCancelEditing();
    AFrame.Model()->SetColumns(ALayout.Columns);
    QHeaderView* header = AFrame.VST()->header();
    for (size_t i = 0; i < ALayout.Columns.size(); ++i) {
        const TGridColumn& c = ALayout.Columns[i];
        header->resizeSection(int(i), c.Width);
        header->setSectionHidden(int(i), !(c.Options & coVisible));
    }
    for (size_t position = 0; position < ALayout.Positions.size(); ++position)
        header->moveSection(header->visualIndex(ALayout.Positions[position]), int(position));
    // Clears the sort indicator, matching the -1 sort column that Capture stores.
    header->setSortIndicator(-1, Qt::AscendingOrder);
}
