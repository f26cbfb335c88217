/*
 * Reads XML into a tree of TxmlNode elements through libxml2's namespace-aware SAX2 callbacks. run
 * sets up a reader context whose _private points back to the parser. The Events handlers grow the
 * tree from XDoc, using Ex as the element currently open: a start adds a child and descends, an
 * end climbs to the parent, and character data is appended to Ex. Errors are formatted into
 * FError, and a handler exception stops the reader. The caller receives the root only when the
 * text was well-formed and a root element was seen.
 */
#include "foundation/xmlParserMS.h"
#include "foundation/ReadLimited.h"

#include "foundation/MSXMLHelper.h"
#include "foundation/VLKException.h"

#include <QFile>
#include <QUrl>

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

namespace {

// 64 MiB is the largest file ParseURL reads.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

QString utf8(const xmlChar* s, int length = -1)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(s), length);
}

// Only ASCII letters are folded, so "A" matches "a" but "Ä" does not match "ä".
bool sameAsciiLowerCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        if (x.unicode() < 128)
            x = QChar(QChar::toLower(x.unicode()));
        if (y.unicode() < 128)
            y = QChar(QChar::toLower(y.unicode()));
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// ---- TxmlNode ----

TxmlNode::~TxmlNode() = default;

void TxmlNode::AddChild(TxmlNode* ANode)
{
    // The parent link lets endElement climb back after a child closes.
    ANode->FParent = this;
    FNodes.emplace_back(ANode);
}

TxmlNode* TxmlNode::ChildByName(const QString& AName) const
{
    for (const auto& child : FNodes) {
        if (sameAsciiLowerCase(child->FName, AName))
            return child.get();
    }
    return nullptr;
}

TxmlNode* TxmlNode::GetChild(int index) const
{
    if (index < 1 || index > GetChildrenCount())
        throw EVLKException(QStringLiteral("List index out of bounds (%1)").arg(index - 1));
    return FNodes[size_t(index - 1)].get();
}

int TxmlNode::attributeIndex(const QString& name) const
{
    for (int i = 0; i < FAttr.size(); ++i) {
        const QString& entry = FAttr[i];
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // The attribute name is the text before the first "=".
        if (QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TxmlNode::GetAttributeValue(const QString& name, QString& value) const
{
    value = GetAttributeValue(name);
}

QString TxmlNode::GetAttributeValue(const QString& name) const
{
    const int i = attributeIndex(name);
    if (i < 0)
        return {};
    const QString& entry = FAttr[i];
    // Everything after the first "=" is the value, so values may themselves contain "=".
    return entry.mid(entry.indexOf(QLatin1Char('=')) + 1);
}

void TxmlNode::SetAttributeValue(const QString& name, const QString& value)
{
    const int i = attributeIndex(name);
    // An attribute written as a="" is therefore never stored and does not count.
    if (value.isEmpty()) {
        if (i >= 0)
            FAttr.removeAt(i);
        return;
    }
    const QString entry = name + QLatin1Char('=') + value;
    if (i >= 0)
        FAttr[i] = entry;
    else
        FAttr.append(entry);
}

// ---- TxmlParserMS ----

struct TxmlParserMS::Events {
    static TxmlParserMS* parserOf(void* ctx)
    {
        // run puts the parser into the context's _private field.
        return static_cast<TxmlParserMS*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    // A handler that fails stops the reader, which then reports no tree.
    template <typename F> static void guarded(void* ctx, F&& work)
    {
        TxmlParserMS* self = parserOf(ctx);
        try {
            work(self);
        } catch (...) {
            // The flag makes run discard the tree even if the reader reports the text as
            // well-formed.
            self->FHandlerFailed = true;
            xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        }
    }

    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
        const xmlChar**, int nbAttributes, int, const xmlChar** attributes)
    {
        guarded(ctx, [&](TxmlParserMS* self) {
            const QString name = prefix ? utf8(prefix) + QLatin1Char(':') + utf8(localname) : utf8(localname);
            TxmlNode* node;
            // No element is open yet, so this is the root; it is named into the XDoc node instead
            // of being added as a child.
            if (!self->Ex) {
                node = self->XDoc.get();
                node->SetName(name);
            } else {
                node = new TxmlNode;
                node->SetName(name);
                self->Ex->AddChild(node);
            }
            self->Ex = node;
            // Five entries per attribute: local name, prefix, URI, value start, value end.
            for (int i = 0; i < nbAttributes; ++i) {
                // The value is given as start and end pointers, not as a terminated string, so its
                // length is end minus start.
                const xmlChar** a = attributes + 5 * i;
                const QString attributeName = a[1] ? utf8(a[1]) + QLatin1Char(':') + utf8(a[0]) : utf8(a[0]);
                node->SetAttributeValue(attributeName, utf8(a[3], int(a[4] - a[3])));
            }
        });
    }

    static void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        guarded(ctx, [](TxmlParserMS* self) {
            // At the root Parent is null, so Ex stays on the root after it closes.
            if (self->Ex && self->Ex->Parent())
                self->Ex = self->Ex->Parent();
        });
    }

    static void characters(void* ctx, const xmlChar* text, int length)
    {
        guarded(ctx, [&](TxmlParserMS* self) {
            // Text chunks directly inside an element are joined, so <a>x<b/>y</a> gives a the
            // value "xy".
            if (self->Ex)
                self->Ex->AppendValue(utf8(text, length));
        });
    }

    // Entities declared in the text itself are expanded; those that name other files are never
    // declared, so a reference to one is an undefined entity and the text is rejected.
    static void entityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
        const xmlChar* systemId, xmlChar* content)
    {
        if (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY)
            xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
    }

    static void error(void* ctx, xmlErrorPtr e)
    {
        // Warnings are ignored. Each error overwrites FError, so Error() holds the last one; Pos
        // is always 0 and int2 gives the column.
        if (!ctx || !e || e->level == XML_ERR_WARNING || e->level == XML_ERR_NONE)
            return;
        TxmlParserMS* self = parserOf(ctx);
        if (!self)
            return;
        self->FError
            = QStringLiteral("Code: %1  Pos: %2  Line: %3  Col: %4\r\nName: %5\r\nMessage: %6")
                  .arg(e->code)
                  .arg(0)
                  .arg(e->line)
                  .arg(e->int2)
                  .arg(e->level == XML_ERR_FATAL ? QStringLiteral("Fatal error") : QStringLiteral("Error"))
                  .arg(QString::fromUtf8(e->message ? e->message : "").trimmed());
    }
};

TxmlParserMS::TxmlParserMS()
{
    initXmlLibraries();
}

TxmlParserMS::~TxmlParserMS() = default;

void TxmlParserMS::FreeDocument()
{
    // Later calls to run return null at once and leave FError unchanged.
    FReaderHeld = false;
}

std::unique_ptr<TxmlNode> TxmlParserMS::Parse(const QString& XML)
{
    // The text becomes UTF-8 and its own encoding declaration is ignored, so encoding="ISO-8859-1"
    // is not applied to these bytes.
    return run(XML.toUtf8(), QString(), true);
}

std::unique_ptr<TxmlNode> TxmlParserMS::ParseURL(const QString& url)
{
    // Only file: URLs are decoded; any other text is taken as a local path.
    const QString path
        = url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? QUrl(url).toLocalFile() : url;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileBytes)
        bytes = vlk::readAtMost(file, kMaxFileBytes);
    // A file that cannot be opened, or that is over the limit by its size or by the bytes read,
    // gives the load error and no tree.
    if (!file.isOpen() || file.size() > kMaxFileBytes || bytes.size() > kMaxFileBytes) {
        FError = QStringLiteral(
            "Code: %1  Pos: 0  Line: 0  Col: 0\r\nName: Fatal error\r\nMessage: cannot read %2")
                     .arg(XML_IO_LOAD_ERROR)
                     .arg(path);
        return nullptr;
    }
    return run(bytes, path, false);
}

std::unique_ptr<TxmlNode> TxmlParserMS::run(const QByteArray& bytes, const QString& url, bool textInput)
{
    // After FreeDocument, run returns null without setting a new error.
    if (!FReaderHeld)
        return nullptr;
    XDoc = std::make_unique<TxmlNode>();
    Ex = nullptr;
    FHandlerFailed = false;

    xmlParserCtxtPtr ctxt
        = bytes.isEmpty() ? nullptr : xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (!ctxt) {
        FError = QStringLiteral(
            "Code: %1  Pos: 0  Line: 1  Col: 1\r\nName: Fatal error\r\nMessage: Document is empty")
                     .arg(XML_ERR_DOCUMENT_EMPTY);
        XDoc.reset();
        return nullptr;
    }
    if (!url.isEmpty()) {
        // The file's directory becomes the base for relative references.
        const QByteArray name = QFile::encodeName(url);
        ctxt->directory = xmlParserGetDirectory(name.constData());
    }
    // Entities are expanded (so references reach the tree as text), but only from the text itself.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOENT | (textInput ? XML_PARSE_IGNORE_ENC : 0));
    if (textInput)
        xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    ctxt->_private = this;
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->startElementNs = Events::startElement;
    sax->endElementNs = Events::endElement;
    sax->characters = Events::characters;
    sax->cdataBlock = Events::characters;
    // Without a validating DTD all white space is character data, kept as written.
    sax->ignorableWhitespace = Events::characters;
    // Processing instructions and comments are dropped, the external subset is not loaded, and the
    // old error callbacks are cleared, so serror alone reports.
    sax->processingInstruction = nullptr;
    sax->comment = nullptr;
    sax->entityDecl = Events::entityDecl;
    sax->externalSubset = nullptr;
    sax->serror = Events::error;
    sax->warning = nullptr;
    sax->error = nullptr;
    sax->fatalError = nullptr;
    // The magic value makes the reader call the namespace-aware startElementNs and endElementNs
    // handlers.
    sax->initialized = XML_SAX2_MAGIC;

    xmlParseDocument(ctxt);
    // An empty root name means no element was ever started.
    const bool ok = ctxt->wellFormed && !FHandlerFailed && XDoc && !XDoc->Name().isEmpty();
    // The reader keeps the declarations of the internal subset in a document of its own.
    if (ctxt->myDoc)
        xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);

    // Ex points into the tree, so it is cleared before the tree is released or handed out.
    Ex = nullptr;
    if (!ok) {
        XDoc.reset();
        return nullptr;
    }
    // Moving out leaves XDoc null, so the caller owns the only copy of the tree.
    return std::move(XDoc);
}
