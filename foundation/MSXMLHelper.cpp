/*
 * Wraps libxml2 and libxslt behind a small DOM and XSLT API. A parsed tree and a compiled
 * stylesheet each live in a holder struct shared by shared_ptr among XmlDocument, every XmlNode
 * handed out, XslTemplate and its processors, so the library objects are freed only when the last
 * holder lets go. Library messages are caught per thread: MessageScope points a thread_local
 * QString at the caller's buffer for one call, and both callbacks write there; that text becomes
 * parseError or errorText. Documents come from load or loadXML through loadBytes, stylesheets from
 * setStylesheet, and output from createProcessor, then setInput, then transform.
 */
#include "foundation/MSXMLHelper.h"
#include "foundation/ReadLimited.h"

#include "foundation/FileRewrite.h"

#include <QFile>
#include <QStringDecoder>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

// Owns one parsed tree, freed when the last XmlDocument, XmlNode or XslProcessor that shares this
// holder is gone.
struct XmlDocumentData {
    xmlDocPtr doc = nullptr;
    ~XmlDocumentData()
    {
        if (doc)
            xmlFreeDoc(doc);
    }
};

// Owns a compiled stylesheet; freeing it also frees the document it was parsed from.
struct XslStylesheetData {
    xsltStylesheetPtr style = nullptr;
    ~XslStylesheetData()
    {
        if (style)
            xsltFreeStylesheet(style);
    }
};

namespace {

// Settings, language files and reports are small; anything this large is not ours.
constexpr qint64 kMaxDocumentBytes = 64 * 1024 * 1024;

// libxml strings are UTF-8; a null string gives a null QString.
QString fromXmlChars(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Used for strings the caller must free, such as the result of xmlNodeGetContent; the copy is made
// before the free.
QString takeXmlChars(xmlChar* s)
{
    const QString result = fromXmlChars(s);
    if (s)
        xmlFree(s);
    return result;
}

// The libraries report through callbacks; the messages of the running call are collected here
// (per thread) instead of going to standard error.
thread_local QString* t_messages = nullptr;

// Appends every message of the running call in order. Anything longer than the 1024-byte buffer is
// cut by vsnprintf.
void collectGenericError(void*, const char* format, ...)
{
    if (!t_messages)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    t_messages->append(QString::fromUtf8(buffer));
}

void collectStructuredError(void*, xmlErrorPtr error)
{
    // Keeps only the first error and ignores warnings, because later errors are mostly fallout of
    // the first. error->int2 is read as the column.
    if (!t_messages || !error || error->level == XML_ERR_WARNING || !t_messages->isEmpty())
        return;
    *t_messages = QStringLiteral("line %1, column %2: %3")
                      .arg(error->line)
                      .arg(error->int2)
                      .arg(QString::fromUtf8(error->message ? error->message : "error").trimmed());
}

class MessageScope {
public:
    // Saves the previous target so that nested scopes restore it. The generic handler is set again
    // on each scope so that the calling thread routes messages to collectGenericError.
    explicit MessageScope(QString* target)
        : m_previous(t_messages)
    {
        t_messages = target;
        xmlSetGenericErrorFunc(nullptr, collectGenericError);
    }
    // Only the target pointer is restored. The handler stays installed and drops messages while
    // t_messages is null.
    ~MessageScope() { t_messages = m_previous; }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    QString* m_previous;
};

// Uses the prefix as written, not the namespace URI, so "xsl:template" matches only where the
// document uses the prefix xsl.
QString qualifiedName(const xmlChar* name, const xmlNs* ns)
{
    if (ns && ns->prefix)
        return fromXmlChars(ns->prefix) + QLatin1Char(':') + fromXmlChars(name);
    return fromXmlChars(name);
}

} // namespace

void initXmlLibraries()
{
    // call_once makes concurrent first callers wait until the setup below has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xsltSetGenericErrorFunc(nullptr, collectGenericError);
        // Stylesheets come from the user's folder: they may read documents but never write
        // files or reach the network.
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        // Installed as the default, so these rules apply to every transformation context created
        // afterwards.
        xsltSetDefaultSecurityPrefs(prefs);
    });
}

// ---- XmlNode ----

QList<XmlNode> XmlNode::select(
    const std::shared_ptr<XmlDocumentData>& doc, xmlNodePtr context, const QString& xpath)
{
    QList<XmlNode> result;
    if (!doc || !doc->doc || !context)
        return result;
    QString messages;
    MessageScope scope(&messages);
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc->doc);
    if (!ctx)
        return result;
    // The context node makes relative paths start here; XmlDocument::selectNodes passes the
    // document node itself.
    ctx->node = context;
    // Expression errors land in messages, which are then dropped. An invalid expression yields no
    // object, and so an empty list.
    ctx->error = collectStructuredError;
    const QByteArray expression = xpath.toUtf8();
    xmlXPathObjectPtr found
        = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.constData()), ctx);
    // Only node-set results become nodes; an expression such as "count(a)" yields a number and an
    // empty list.
    if (found && found->type == XPATH_NODESET && found->nodesetval) {
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
            // Each result shares doc, so the nodes point into the tree and outlive the XPath
            // object freed below.
            xmlNodePtr n = found->nodesetval->nodeTab[i];
            // Namespace nodes in a result are copies that die with the result.
            if (n && n->type != XML_NAMESPACE_DECL)
                result.append(XmlNode(doc, n));
        }
    }
    if (found)
        xmlXPathFreeObject(found);
    xmlXPathFreeContext(ctx);
    return result;
}

XmlNode::NodeType XmlNode::nodeType() const
{
    if (!m_node)
        return Null;
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
        return Element;
    case XML_ATTRIBUTE_NODE:
        return Attribute;
    case XML_TEXT_NODE:
        return Text;
    case XML_CDATA_SECTION_NODE:
        return CData;
    case XML_COMMENT_NODE:
        return Comment;
    case XML_PI_NODE:
        return ProcessingInstruction;
    default:
        return Other;
    }
}

QString XmlNode::nodeName() const
{
    switch (nodeType()) {
    case Null:
        return {};
    case Text:
        return QStringLiteral("#text");
    case CData:
        return QStringLiteral("#cdata-section");
    case Comment:
        return QStringLiteral("#comment");
    // Elements and attributes get their namespace prefix; other nodes, such as processing
    // instructions, use their bare name.
    default:
        return qualifiedName(m_node->name,
            m_node->type == XML_ELEMENT_NODE || m_node->type == XML_ATTRIBUTE_NODE ? m_node->ns : nullptr);
    }
}

QString XmlNode::text() const
{
    // For an element this is the text of all descendants joined; libxml returns a new string,
    // which takeXmlChars frees.
    return m_node ? takeXmlChars(xmlNodeGetContent(m_node)) : QString();
}

QString XmlNode::xml() const
{
    if (!m_node)
        return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return {};
    QString text;
    // Level 0 and format 0 add no indentation, so the text is the subtree as stored.
    if (xmlNodeDump(buffer, m_node->doc, m_node, 0, 0) >= 0)
        text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return text;
}

XmlNode XmlNode::parentNode() const
{
    // The root element's parent is the document node, which is not an XmlNode, so the root reports
    // a null parent.
    if (!m_node || !m_node->parent || m_node->parent->type == XML_DOCUMENT_NODE)
        return {};
    return XmlNode(m_doc, m_node->parent);
}

QList<XmlNode> XmlNode::childNodes() const
{
    // An entity reference node's children lead to the entity's declaration, not to the tree, so
    // such a node reports none.
    if (!m_node || m_node->type == XML_ENTITY_REF_NODE)
        return {};
    QList<XmlNode> result;
    for (xmlNodePtr n = m_node->children; n; n = n->next)
        result.append(XmlNode(m_doc, n));
    return result;
}

XmlNode XmlNode::firstChild() const
{
    if (!m_node || !m_node->children || m_node->type == XML_ENTITY_REF_NODE)
        return {};
    return XmlNode(m_doc, m_node->children);
}

namespace {

// The first attribute whose prefixed name equals name wins; "lang" never matches an attribute
// written "xml:lang".
xmlAttrPtr findAttribute(xmlNodePtr node, const QString& name)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        if (qualifiedName(a->name, a->ns) == name)
            return a;
    }
    return nullptr;
}

} // namespace

bool XmlNode::hasAttribute(const QString& name) const
{
    return findAttribute(m_node, name) != nullptr;
}

QString XmlNode::attribute(const QString& name) const
{
    xmlAttrPtr a = findAttribute(m_node, name);
    // An attribute node's content is its value, with entity references substituted.
    return a ? takeXmlChars(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))) : QString();
}

QList<std::pair<QString, QString>> XmlNode::attributes() const
{
    QList<std::pair<QString, QString>> result;
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return result;
    for (xmlAttrPtr a = m_node->properties; a; a = a->next)
        result.append({ qualifiedName(a->name, a->ns),
            takeXmlChars(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))) });
    return result;
}

QList<XmlNode> XmlNode::selectNodes(const QString& xpath) const
{
    return select(m_doc, m_node, xpath);
}

XmlNode XmlNode::selectSingleNode(const QString& xpath) const
{
    // Selects every match and keeps the first, so a broad expression still costs a full
    // evaluation.
    const QList<XmlNode> found = selectNodes(xpath);
    return found.isEmpty() ? XmlNode() : found.first();
}

// ---- XmlDocument ----

XmlDocument::XmlDocument()
{
    initXmlLibraries();
}

XmlDocument::~XmlDocument() = default;

bool XmlDocument::load(const QString& fileName)
{
    // Reset first, so every failure leaves the document empty. Nodes handed out earlier keep the
    // old tree alive.
    m_data.reset();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_parseError = QStringLiteral("cannot open %1").arg(fileName);
        return false;
    }
    // Checks the size before anything is read.
    if (file.size() > kMaxDocumentBytes) {
        m_parseError = QStringLiteral("%1 is too large").arg(fileName);
        return false;
    }
    // With textInput false, libxml takes the encoding from the byte-order mark or the declaration,
    // and the file name serves as the base URL and appears in messages.
    return loadBytes(vlk::readAtMost(file, kMaxDocumentBytes), fileName, false);
}

bool XmlDocument::loadXML(const QString& text)
{
    m_data.reset();
    // The QString is passed as UTF-8 and declared so below, which is why the declared encoding is
    // ignored.
    return loadBytes(text.toUtf8(), QString(), true);
}

bool XmlDocument::loadBytes(const QByteArray& bytes, const QString& url, bool textInput)
{
    m_parseError.clear();
    if (bytes.size() > kMaxDocumentBytes) {
        m_parseError = QStringLiteral("document is too large");
        return false;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        m_parseError = QStringLiteral("out of memory");
        return false;
    }
    QString firstError;
    MessageScope scope(&firstError);
    // This parser's errors go through serror to firstError, which keeps only the first.
    ctxt->sax->serror = collectStructuredError;
    // No network, no external DTD, entities stay references: a document cannot pull in other files.
    int options = XML_PARSE_NONET;
    if (!m_preserveWhiteSpace)
        options |= XML_PARSE_NOBLANKS;
    // A text is already decoded; the encoding its declaration names no longer applies.
    if (textInput)
        options |= XML_PARSE_IGNORE_ENC;
    const QByteArray urlBytes = QFile::encodeName(url);
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()),
        url.isEmpty() ? nullptr : urlBytes.constData(), textInput ? "UTF-8" : nullptr, options);
    // A tree is accepted only when the parser calls it well-formed and it has a root element, so
    // documentElement is never null after a successful load.
    const bool ok = doc && ctxt->wellFormed && xmlDocGetRootElement(doc);
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
        if (doc)
            xmlFreeDoc(doc);
        m_parseError = firstError.isEmpty() ? QStringLiteral("the document is not well-formed") : firstError;
        return false;
    }
    // The new holder replaces the reset one; nodes from an earlier load keep their own holder.
    m_data = std::make_shared<XmlDocumentData>();
    m_data->doc = doc;
    return true;
}

bool XmlDocument::save(const QString& fileName) const
{
    if (!m_data)
        return false;
    const char* encoding
        = m_data->doc->encoding ? reinterpret_cast<const char*>(m_data->doc->encoding) : "UTF-8";
    xmlChar* buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(m_data->doc, &buffer, &size, encoding);
    if (!buffer)
        return false;
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), size);
    xmlFree(buffer);
    return FileRewrite::Apply(fileName, FileRewrite::Plan().Add(bytes));
}

QString XmlDocument::xml() const
{
    if (!m_data)
        return {};
    xmlChar* buffer = nullptr;
    int size = 0;
    // Always dumped as UTF-8 because the bytes are decoded as UTF-8 below, whatever the
    // declaration says.
    xmlDocDumpMemoryEnc(m_data->doc, &buffer, &size, "UTF-8");
    if (!buffer)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(buffer), size);
    xmlFree(buffer);
    return text;
}

bool XmlDocument::isEmpty() const
{
    return !m_data;
}

XmlNode XmlDocument::documentElement() const
{
    return m_data ? XmlNode(m_data, xmlDocGetRootElement(m_data->doc)) : XmlNode();
}

QList<XmlNode> XmlDocument::selectNodes(const QString& xpath) const
{
    // The document node is the context, so "a/b" selects b children of a root element named a.
    return m_data ? XmlNode::select(m_data, reinterpret_cast<xmlNodePtr>(m_data->doc), xpath)
                  : QList<XmlNode>();
}

XmlNode XmlDocument::selectSingleNode(const QString& xpath) const
{
    const QList<XmlNode> found = selectNodes(xpath);
    return found.isEmpty() ? XmlNode() : found.first();
}

// ---- XSLT ----

XslTemplate::XslTemplate()
{
    initXmlLibraries();
}

XslTemplate::~XslTemplate() = default;

bool XslTemplate::setStylesheet(const XmlDocument& stylesheet)
{
    m_data.reset();
    m_error.clear();
    if (!stylesheet.m_data) {
        m_error = QStringLiteral("the stylesheet document is empty");
        return false;
    }
    // The compiled stylesheet takes its document; the caller keeps its own.
    xmlDocPtr copy = xmlCopyDoc(stylesheet.m_data->doc, 1);
    if (!copy) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    QString messages;
    MessageScope scope(&messages);
    xsltStylesheetPtr style = xsltParseStylesheetDoc(copy);
    // When parsing fails the copy is still ours; after the check below, freeing the stylesheet
    // frees the copy too.
    if (!style) {
        xmlFreeDoc(copy);
        m_error
            = messages.isEmpty() ? QStringLiteral("the document is not a stylesheet") : messages.trimmed();
        return false;
    }
    // A stylesheet can come back with errors counted; it is rejected so that a half-compiled one
    // is never used.
    if (style->errors > 0) {
        xsltFreeStylesheet(style);
        m_error = messages.isEmpty() ? QStringLiteral("the stylesheet has errors") : messages.trimmed();
        return false;
    }
    m_data = std::make_shared<XslStylesheetData>();
    m_data->style = style;
    return true;
}

std::unique_ptr<XslProcessor> XslTemplate::createProcessor() const
{
    if (!m_data)
        return nullptr;
    // The processor shares the holder, so the template may be destroyed first.
    return std::unique_ptr<XslProcessor>(new XslProcessor(m_data));
}

XslProcessor::~XslProcessor() = default;

void XslProcessor::setInput(const XmlDocument& input)
{
    // A later load into that XmlDocument makes a new holder, so the processor keeps the tree it
    // was given.
    m_input = input.m_data;
}

bool XslProcessor::transform()
{
    m_output.clear();
    m_error.clear();
    if (!m_input) {
        m_error = QStringLiteral("the input document is empty");
        return false;
    }
    QString messages;
    MessageScope scope(&messages);
    // m_style is never null here: createProcessor builds processors only from a set stylesheet.
    xsltTransformContextPtr ctx = xsltNewTransformContext(m_style->style, m_input->doc);
    if (!ctx) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    // Runtime messages, including xsl:message output, are all appended, not just the first.
    xsltSetTransformErrorFunc(ctx, nullptr, collectGenericError);
    xmlDocPtr result = xsltApplyStylesheetUser(m_style->style, m_input->doc, nullptr, nullptr, nullptr, ctx);
    // A result document can exist although the run stopped or failed; the state catches that case.
    const bool failed = !result || ctx->state != XSLT_STATE_OK;
    xsltFreeTransformContext(ctx);
    if (failed) {
        if (result)
            xmlFreeDoc(result);
        m_error = messages.isEmpty() ? QStringLiteral("the transformation failed") : messages.trimmed();
        return false;
    }
    xmlChar* buffer = nullptr;
    int size = 0;
    // Serialized as the stylesheet's xsl:output asks; an empty result may give no buffer, hence
    // the size of 0 below.
    const int saved = xsltSaveResultToString(&buffer, &size, result, m_style->style);
    xmlFreeDoc(result);
    if (saved < 0) {
        m_error = QStringLiteral("the result cannot be written");
        return false;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), buffer ? size : 0);
    if (buffer)
        xmlFree(buffer);

    // The text comes out in the encoding the stylesheet's output asks for.
    const xmlChar* encoding = nullptr;
    // Looks through the stylesheet and its imports for the xsl:output encoding in effect.
    XSLT_GET_IMPORT_PTR(encoding, m_style->style, encoding)
    if (!encoding) {
        // Without a declared encoding the bytes are taken as UTF-8.
        m_output = QString::fromUtf8(bytes);
        return true;
    }
    // The decoder is looked up by name; an encoding Qt does not know makes transform fail even
    // though the transformation itself succeeded.
    QStringDecoder decoder(reinterpret_cast<const char*>(encoding));
    if (!decoder.isValid()) {
        m_error = QStringLiteral("unsupported output encoding %1").arg(fromXmlChars(encoding));
        return false;
    }
    m_output = decoder.decode(bytes);
    return true;
}

// ---- TMSXMLHelper ----

std::unique_ptr<XmlDocument> TMSXMLHelper::NewXMLDoc(bool /*AForceV40*/)
{
    // AForceV40 is ignored; each factory returns a new XmlDocument.
    return std::make_unique<XmlDocument>();
}

std::unique_ptr<XmlDocument> TMSXMLHelper::NewFreeThreadedDoc()
{
    return std::make_unique<XmlDocument>();
}

std::unique_ptr<XslTemplate> TMSXMLHelper::NewXSLTemplate()
{
    return std::make_unique<XslTemplate>();
}

bool TMSXMLHelper::FunctionsAvailable()
{
    // make_unique never returns null, so this is true whenever it returns.
    return NewXMLDoc(false) != nullptr;
}
