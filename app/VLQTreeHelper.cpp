/*
 * Classifies per-track field ids by fixed lists. GetEditType picks the editor kind; IsReadOnly,
 * IsSortOrderField and IsCapitalized each answer a single rule; IsKnownField combines these with
 * two extra ids. Most tests ignore case, but the comparisons for rating, release type, puid,
 * attached pictures, path and file name are exact.
 */
#include "app/VLQTreeHelper.h"

#include <QStringList>

namespace {

// A linear, case-insensitive search over the ids; an empty list answers false.
bool inList(const QString& AName, std::initializer_list<const char*> AList)
{
    for (const char* id : AList)
        if (AName.compare(QLatin1String(id), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// The lists are tried in order, and an id in none of them, such as a sort-order id, answers
// entUndefined. For example, "CN_YEAR" gives entValue, but "CN_RATING" gives entUndefined because
// the rating test is exact.
TVTEditNodeType TVLQTreeHelper::GetEditType(const QString& AColumnName)
{
    if (inList(AColumnName,
            { "cn_artist", "cn_title", "cn_subtitle", "cn_remix", "cn_album", "cn_genre", "cn_comment",
                "cn_path", "cn_filename", "cn_format", "cn_albumsubtitle", "cn_albumartist", "cn_catalognr",
                "cn_publisher", "cn_isrc", "cn_composer", "cn_copyright", "cn_encodedby", "cn_conductor" }))
        return TVTEditNodeType::entText;
    if (inList(AColumnName,
            { "cn_index", "cn_year", "cn_length", "cn_bitrate", "cn_size", "cn_currcd", "cn_totalcd",
                "cn_currenttrack", "cn_totaltracks" }))
        return TVTEditNodeType::entValue;
    if (inList(AColumnName, { "cn_startofs", "cn_endofs", "cn_lengthd" }))
        return TVTEditNodeType::entMSLength;
    if (AColumnName == QLatin1String("cn_rating"))
        return TVTEditNodeType::entRating;
    if (AColumnName == QLatin1String("cn_reltype"))
        return TVTEditNodeType::entRelType;
    return TVTEditNodeType::entUndefined;
}

// Every read-only id also appears in one of GetEditType's lists, so each still has an edit kind.
// Case does not matter here.
bool TVLQTreeHelper::IsReadOnly(const QString& AField)
{
    return inList(AField,
        { "cn_path", "cn_filename", "cn_length", "cn_lengthd", "cn_bitrate", "cn_size", "cn_format", "cn_index" });
}

// One id per line, in display order rather than grouped by kind. It leaves out path, file name,
// format, index, bitrate, size, the three millisecond fields, the sort-order ids, puid and
// attached pictures.
QString TVLQTreeHelper::GetAllFields()
{
    return QStringList { QStringLiteral("cn_artist"), QStringLiteral("cn_title"), QStringLiteral("cn_remix"),
        QStringLiteral("cn_subtitle"), QStringLiteral("cn_length"), QStringLiteral("cn_album"),
        QStringLiteral("cn_genre"), QStringLiteral("cn_year"), QStringLiteral("cn_comment"),
        QStringLiteral("cn_currcd"), QStringLiteral("cn_totalcd"), QStringLiteral("cn_currenttrack"),
        QStringLiteral("cn_totaltracks"), QStringLiteral("cn_albumsubtitle"), QStringLiteral("cn_albumartist"),
        QStringLiteral("cn_catalognr"), QStringLiteral("cn_publisher"), QStringLiteral("cn_isrc"),
        QStringLiteral("cn_composer"), QStringLiteral("cn_copyright"), QStringLiteral("cn_encodedby"),
        QStringLiteral("cn_conductor"), QStringLiteral("cn_rating"), QStringLiteral("cn_reltype") }
        .join(u'\n');
}

QString TVLQTreeHelper::GetColumnName(int)
{
    return {};
}

bool TVLQTreeHelper::IsSortOrderField(const QString& AField)
{
    return inList(AField,
        { "cn_artistsortorder", "cn_albumsortorder", "cn_titlesortorder", "cn_albumartistsortorder" });
}

// Known means having an edit kind, being a sort-order id, or being exactly cn_puid or
// cn_attachedpics; these last two have no edit kind.
bool TVLQTreeHelper::IsKnownField(const QString& AField)
{
    return GetEditType(AField) != TVTEditNodeType::entUndefined || IsSortOrderField(AField)
        || AField == QLatin1String("cn_puid") || AField == QLatin1String("cn_attachedpics");
}

// Everything is capitalized unless excluded, so unknown ids answer true. For example, "CN_ISRC" is
// excluded but "CN_PATH" is not, since only the ISRC test ignores case.
bool TVLQTreeHelper::IsCapitalized(const QString& AField)
{
    return AField != QLatin1String("cn_filename") && AField != QLatin1String("cn_path")
        && AField.compare(QLatin1String("cn_isrc"), Qt::CaseInsensitive) != 0;
}
