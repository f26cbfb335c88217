#include "foundation/AnsiCodePage.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <iconv.h>
#include <uchardet.h>

namespace {

// Characters of the bytes 0x80..0x9F; the others are Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

int byteOfCharacter(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return int(0x80 + i);
    }
    return -1;
}

} // namespace

QString ansiToUnicode(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = QChar(u >= 0x80 && u < 0xA0 ? kHighControls[u - 0x80] : char16_t(u));
    }
    return text;
}

QByteArray unicodeToAnsi(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int b = byteOfCharacter(c.unicode());
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}

namespace {

struct LanguageCodePage {
    const char* language;
    const char* codePage;
};

// The code page Windows gives each language's non-Unicode programs.
constexpr LanguageCodePage kLanguageCodePages[] = {
    { "ru", "CP1251" }, { "uk", "CP1251" }, { "be", "CP1251" }, { "bg", "CP1251" }, { "sr", "CP1251" },
    { "pl", "CP1250" }, { "cs", "CP1250" }, { "sk", "CP1250" }, { "hu", "CP1250" }, { "hr", "CP1250" },
    { "sl", "CP1250" }, { "ro", "CP1250" },
    { "el", "CP1253" }, { "tr", "CP1254" }, { "he", "CP1255" }, { "ar", "CP1256" }, { "fa", "CP1256" },
    { "lt", "CP1257" }, { "lv", "CP1257" }, { "et", "CP1257" },
    { "vi", "CP1258" }, { "th", "CP874" }, { "ja", "CP932" }, { "ko", "CP949" },
    { "zh_TW", "CP950" }, { "zh", "GB18030" },
};

// How much of a file's start decides whether it is UTF-16 without a byte-order mark.
constexpr qsizetype kUtf16ProbeBytes = 32;

// Plain ASCII text in UTF-16 has a zero in every other byte: the high bytes, which come second in
// little-endian order.
bool looksLikeUtf16(const QByteArray& bytes, bool littleEndian)
{
    const qsizetype probe = std::min(bytes.size(), kUtf16ProbeBytes) & ~qsizetype(1);
    if (probe < 2)
        return false;
    bool anyText = false;
    for (qsizetype i = 0; i < probe; i += 2) {
        const char high = littleEndian ? bytes[i + 1] : bytes[i];
        const char low = littleEndian ? bytes[i] : bytes[i + 1];
        if (high != 0)
            return false;
        anyText = anyText || low != 0;
    }
    return anyText;
}

// The detector guesses wildly from a handful of letters; below this many bytes outside ASCII its
// answer is only one reading among the others.
constexpr qsizetype kMinDetectionBytes = 16;

qsizetype bytesOutsideAscii(const QByteArray& bytes)
{
    return std::count_if(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The code page the detector names for bytes that are not UTF-8; empty where it names none.
QString detectedCodePage(const QByteArray& bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.constData(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    const QString name = QString::fromLatin1(uchardet_get_charset(detector.get()));
    // Text files are written by Windows programs: their Latin-1 is Windows-1252, which also has
    // characters where Latin-1 has control codes.
    if (name.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("CP1252");
    if (name.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

// The pages short text is read in after the user's own: those most sheets from other systems use.
// Single-byte pages come first: their text read as a double-byte page is often plausible Han, while
// double-byte text read in them is strewn with signs and case changes. Greek and KOI8-R text read in
// the pages before them changes case in mid-word.
constexpr const char* kCommonLegacyCodePages[] = { "CP1252", "CP1251", "CP1250", "ISO-8859-2", "CP1253",
    "KOI8-R", "SHIFT_JIS", "EUC-KR", "GB18030", "BIG5" };

bool isAscii(char32_t c)
{
    return c < 0x80;
}

bool isLetter(char32_t c)
{
    return QChar::isLetter(c);
}

// Japanese writes one word in kanji and kana: they count as one script. Letters that every script
// shares (Common, Inherited) side with none.
int scriptOf(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    switch (script) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return QChar::Script_Han;
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Unknown:
        return -1;
    default:
        return script;
    }
}

// A character outside ASCII that is neither a letter, a mark, a digit nor a space; apostrophes
// belong inside words. Superscripts and fractions are signs: they are what Central European letters
// turn into in a Western page ("W¹sy").
bool isSign(char32_t c)
{
    if (isAscii(c) || c == U'\u2019' || c == U'\u2018' || c == U'\u02BC')
        return false;
    return !QChar::isLetter(c) && QChar::category(c) != QChar::Number_DecimalDigit && !QChar::isMark(c)
        && !QChar::isSpace(c);
}

// Half-width katakana and box drawing: what the bytes of other pages become in Japanese and Russian
// DOS pages; no title is written in them.
bool isOtherPagesBytes(char32_t c)
{
    return (c >= U'\uFF61' && c <= U'\uFF9F') || (c >= U'\u2500' && c <= U'\u259F');
}

// Bytes the page lacks (iconv rejects those), control codes, private-use and unassigned characters,
// other pages' bytes.
bool hasUnreadableCharacter(const std::vector<char32_t>& text)
{
    return std::any_of(text.begin(), text.end(), [](char32_t c) {
        const QChar::Category category = QChar::category(c);
        return c == U'\uFFFD' || category == QChar::Other_PrivateUse || category == QChar::Other_NotAssigned
            || (category == QChar::Other_Control && c != U'\t' && c != U'\r' && c != U'\n')
            || isOtherPagesBytes(c);
    });
}

// The letters outside ASCII come from one script.
bool lettersShareOneScript(const std::vector<char32_t>& text)
{
    int found = -1;
    for (const char32_t c : text) {
        const int script = !isAscii(c) && isLetter(c) ? scriptOf(c) : -1;
        if (script < 0)
            continue;
        if (found >= 0 && script != found)
            return false;
        found = script;
    }
    return true;
}

// Each word is of one script ("Bj" and "rk" around a Cyrillic letter are not), and a word of two or
// more Latin letters none of which is in ASCII is another script read in a Western page ("Çâåçäà").
bool wordsArePlausible(const std::vector<char32_t>& text)
{
    for (std::size_t start = 0; start < text.size();) {
        if (!isLetter(text[start]) && !QChar::isMark(text[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        int script = -1;
        bool mixed = false;
        bool anyAscii = false;
        qsizetype letters = 0;
        for (; end < text.size() && (isLetter(text[end]) || QChar::isMark(text[end])); ++end) {
            if (!isLetter(text[end]))
                continue;
            ++letters;
            anyAscii = anyAscii || isAscii(text[end]);
            const int letterScript = scriptOf(text[end]);
            if (letterScript >= 0) {
                mixed = mixed || (script >= 0 && letterScript != script);
                script = letterScript;
            }
        }
        if (mixed || (script == QChar::Script_Latin && letters >= 2 && !anyAscii))
            return false;
        start = end;
    }
    return true;
}

// Text other pages' bytes were read into is strewn with signs: more of them than letters outside
// ASCII, signs between two letters; and its case changes in mid-word: a small letter followed by a
// capital, or a capital after a letter and before a small one ("ВЯкх" is Greek in a Cyrillic page).
bool signsAndCaseArePlausible(const std::vector<char32_t>& text)
{
    qsizetype signs = 0;
    qsizetype letters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        letters += !isAscii(c) && isLetter(c);
        if (i > 0 && (!isAscii(c) || !isAscii(text[i - 1]))
            && QChar::category(text[i - 1]) == QChar::Letter_Lowercase
            && QChar::category(c) == QChar::Letter_Uppercase)
            return false;
        if (i > 1 && (!isAscii(c) || !isAscii(text[i - 1])) && isLetter(text[i - 2])
            && QChar::category(text[i - 1]) == QChar::Letter_Uppercase
            && QChar::category(c) == QChar::Letter_Lowercase)
            return false;
        if (!isSign(c))
            continue;
        ++signs;
        if (i > 0 && isLetter(text[i - 1])) {
            std::size_t next = i;
            while (next < text.size() && isSign(text[next]))
                ++next;
            if (next < text.size() && isLetter(text[next]))
                return false;
        }
    }
    return letters == 0 || signs <= letters;
}

// Whether a reading of short text looks like text of its maker's language rather than another
// page's bytes: letters of one script in words that make sense, no unreadable characters.
bool isPlausibleReading(const QString& reading)
{
    const QList<uint> units = reading.toUcs4();
    const std::vector<char32_t> text(units.begin(), units.end());
    return !hasUnreadableCharacter(text) && lettersShareOneScript(text) && wordsArePlausible(text)
        && signsAndCaseArePlausible(text);
}

// Korean is written in Hangul: Han letters without any Hangul in the common Korean page are most
// often Chinese text read in it. (A Korean user's own page is the Windows one, which is not judged so.)
bool isHanWithoutHangul(const QString& reading)
{
    bool han = false;
    for (const uint c : reading.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Hangul)
            return false;
        han = han || script == QChar::Script_Han;
    }
    return han;
}

// The pages whose readings are weighed by the languages written in them.
enum class PageFamily { Other, Western, CentralEuropean, Korean, Chinese };

PageFamily familyOfPage(const QString& page)
{
    static const struct {
        const char* page;
        PageFamily family;
    } kFamilies[] = {
        { "CP1252", PageFamily::Western },
        { "WINDOWS-1252", PageFamily::Western },
        { "ISO-8859-1", PageFamily::Western },
        { "ISO-8859-15", PageFamily::Western },
        { "CP1250", PageFamily::CentralEuropean },
        { "WINDOWS-1250", PageFamily::CentralEuropean },
        { "ISO-8859-2", PageFamily::CentralEuropean },
        { "EUC-KR", PageFamily::Korean },
        { "CP949", PageFamily::Korean },
        { "UHC", PageFamily::Korean },
        { "GB18030", PageFamily::Chinese },
        { "GBK", PageFamily::Chinese },
        { "GB2312", PageFamily::Chinese },
        { "BIG5", PageFamily::Chinese },
        { "CP950", PageFamily::Chinese },
        { "BIG5-HKSCS", PageFamily::Chinese },
        { "EUC-TW", PageFamily::Chinese },
    };
    for (const auto& entry : kFamilies) {
        if (page.compare(QLatin1String(entry.page), Qt::CaseInsensitive) == 0)
            return entry.family;
    }
    return PageFamily::Other;
}

// The small letters outside ASCII of each language written in the Western and the Central European
// pages. (Estonian, whose own page is the Baltic one, is left out: its "õ" next to "ö" is what
// Hungarian's "ő" becomes in the Western page.)
constexpr std::u32string_view kWesternLanguages[] = {
    U"àâæçéèêëîïôœùûüÿ", // French
    U"äöüß", // German
    U"áéíóúñü", // Spanish, Galician
    U"áâãàçéêíóôõúü", // Portuguese
    U"àèéìòóùî", // Italian
    U"àçèéíïòóúü", // Catalan
    U"éèêëïöü", // Dutch
    U"æøåéèêóòô", // Danish, Norwegian
    U"åäöéü", // Swedish
    U"åäöšž", // Finnish
    U"áðéíóúýþæö", // Icelandic
    U"áéíóú", // Irish
};
constexpr std::u32string_view kCentralEuropeanLanguages[] = {
    U"ąćęłńóśźż", // Polish
    U"áčďéěíňóřšťúůýž", // Czech
    U"áäčďéíĺľňóôŕšťúýž", // Slovak
    U"áéíóöőúüű", // Hungarian
    U"čćđšž", // Croatian, Serbian, Bosnian, Slovene
    U"ăâîşţșț", // Romanian
    U"äöüß", // German
    U"çë", // Albanian
};

bool isLatinLetterOutsideAscii(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return !isAscii(c) && (category == QChar::Letter_Lowercase || category == QChar::Letter_Uppercase)
        && QChar::script(c) == QChar::Script_Latin;
}

// Whether one of the languages uses every Latin letter outside ASCII of the text.
template <std::size_t N>
bool latinLettersFitOneLanguage(const std::vector<char32_t>& text, const std::u32string_view (&languages)[N])
{
    std::u32string letters;
    for (const char32_t c : text) {
        const char32_t small = QChar::toLower(c);
        if (isLatinLetterOutsideAscii(c) && letters.find(small) == std::u32string::npos)
            letters += small;
    }
    return std::any_of(std::begin(languages), std::end(languages), [&](std::u32string_view language) {
        return std::all_of(letters.begin(), letters.end(),
            [&](char32_t c) { return language.find(c) != std::u32string_view::npos; });
    });
}

bool isVowel(char32_t c)
{
    return std::u32string_view(U"aeiouyAEIOUY").find(c) != std::u32string_view::npos;
}

// Western languages put some letters only in some places, where the Central European letters
// the Western page gives for the same bytes stand anywhere: "ì" and "ù" end Italian and French
// words ("Promìny" is "Proměny"), Portuguese writes "õ" before "e" ("Szõke" is "Szőke"), French
// "œ" before "u" or "i" ("œwiat" is "świat"), and the diaeresis "ï" follows a vowel ("Ïaleko" is
// "Ďaleko").
bool westernLettersStandInTheirPlaces(const std::vector<char32_t>& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = QChar::toLower(text[i]);
        const char32_t next = i + 1 < text.size() ? QChar::toLower(text[i + 1]) : U' ';
        const char32_t previous = i > 0 ? text[i - 1] : U' ';
        if ((c == U'ì' || c == U'ù') && isLetter(next))
            return false;
        if (c == U'õ' && next != U'e')
            return false;
        if (c == U'œ' && next != U'u' && next != U'i')
            return false;
        if (c == U'ï' && !isVowel(previous))
            return false;
    }
    return true;
}

constexpr std::u32string_view kCommonHan
    = U"一丁七万三上下不与且世业东两严个中为主丽么义之乎乐乔九也乡书买了事二于云五些交产亮亲人亿什今仍从他代"
      U"以们件任仿众伙会传伤伴似但位低体何余佛作你使來依侯保信個們候值傅傷像元兄先光党入全兩八公六兰关兵其具"
      U"兽内再写军冬冯冰决冷准几凤出分切刘利别到制前力加务动勇動化北区十千半华卖南卢即却历厌原去参又友反发取"
      U"受变口古只叫可史右叶号吃各合吉同名后向吕吗吧听吴呀告员呢周命和品响哥哦哪哭唐唯唱商啊問啦善喜喝嗎嘴四"
      U"回因团国图國在地场坐坚城堂士声处夏外多夜够夢大天太夫头女她好如妈妹始姐姑姚姜娘子孔字存孙孟孤学孩學安"
      U"宋完定实害家容宿寂密寞實对导将將對小少就局居展山岁崔川工左已巴市布师希帝带常帽平年并幸广应府度庭康建"
      U"开式弟张弦弱强当形彩彭影往待很後徐得從微德心必忆忘快念忽怎怕思性总恋恨情想意愛感愿慢憶應戀成我战戰戴"
      U"户房所手才打承把护担拉持指接提收改放故教敢数文料新方於无既日旧早时明易星春昨是時晚暖暗曲更書曹曾最會"
      U"月有朋服望期本术朱朵机权李杏村杜条来杨東松林果柏柔标树样根格桃案桥梁梅梦梨森業樂樣樹機欢歌歡正此步武"
      U"歲死段母每比毛气氣水永求汗江汤汪沈沒沙没河治泊法注泪洋活流浅济浪海淚深清温湖溫漠漫潘火灯灰灵点為热無"
      U"然照熊燈爱父爸片牛物特狂狗独狱猪猫王玩玫现現理琴瑰甜生用田由电男画界留當疯病發白百的皇直相看真眼着睛"
      U"睡知短石研确示社神福离秋种科秘秦程種空突窗立站竟竹笑笛第等答算管类粉系紅紫結給經綠總红约级线终经结给"
      U"绿缘罗羊美群義老者而耳聞聲聽肉胡能脆脏脚脸自至與舊舞般良色艺节花苏英范茶草荷莲菊菜華萬落葉董蒋蓝蔡藍"
      U"蘭虫虹虽蜜血行街衣表袁袜被裙裡西要見親见规视觉解言詞詩話誓語說謝變讓计认讨记讲许论设识词诗话该语说诺"
      U"读谁谎谢谭象质费贺资走赵起越跑跟路跳蹈身車輕车转轮轻边达过运近还这进远连选這通速造進遇過道遠還邊邓那"
      U"邱邹郑部郭都鄉酒醉里重量金鏡钟钢钱银镜長长門開間關门问间队阳陆陈院除陽随隨难雄集難雨雪雲零雷電需青非"
      U"面鞋韩音頭顏须顾领题風风飛飞饭馬马高魂魏鱼鸟鸡麼黄黎黑點鼓鼻龙";

constexpr std::u32string_view kCommonHangul
    = U"가각간갈감갑강같개객거건걸검겁것게겠겨격견결경계고곡곤곧골곱곳공과곽관광괴교구국군굴권귀규그극근글금"
      U"급기긴길김깊까깨께꼭꽃꾸꿈끄끝끼나날남납낮내냈냐너넘넣네넷녀년념녕노녹논놀농높놓누눈뉴느는늘능니님다"
      U"단닫달담답당대댁댄더덕던덟데도독돈돌동돼됐되된될두둘뒤드득든듣들듯등디딩따딸때떠떡떤떻또뜻띄라락란람"
      U"랑래랜랩략량러런럼렇레려력련렬령례로록론롭료루류르른를름리린릴림립마막만많말맛망맞매맥맨맹머먹먼멀멋"
      U"메며면명몇모목몰몸못묘무문묻물뭐뮤므미민믿밀및밑바박밖반받발밝밤밥방배백밴뱅버번벌범법벗베벨벳벽변별"
      U"병보복본볼봄봉부북분불붉붙브블비빅빈빛빠빨뿐쁜사산살삶삼상새색생서석섞선설섬섭섯성세센셋셨소속손솔송"
      U"쇼수숙순술숨쉬쉽스슬습승시식신실싫심십싶싸쌀쌓써쓰씨아악안않알앞애액야약양얘어억언얼엄업없엇었엉에엑"
      U"엔여역연열염영옆예옛오옥온올옷와완왔왕왜외요욕용우운울움웃워원월웨위유육윤율으은을음응의이익인일읽잃"
      U"임입있잊자작잔잘잠잡장재쟁저적전절젊점접정제져조족존졸좀종좋죄죠주죽준줄중줘즈즐증지직진질짐집짓짜째"
      U"쪽찌차착찬찰참창찾채책처천철첫청체쳐초촌최추축춘출춤충취측층치친칠침칭카커컴케코콘크큰클키타탁탄탈태"
      U"택터테텐토통투트특튼틀티파판팔팝패퍼페편평포폭표품풍프픈플피필핑하학한할함합항해햇했행향허헌험혀혁현"
      U"혈협형혜호혹혼홉홍화확환활황회획효후훈휘휴흐흔흘흥희흰히힘힙";

static_assert(std::is_sorted(kCommonHan.begin(), kCommonHan.end()));
static_assert(std::is_sorted(kCommonHangul.begin(), kCommonHangul.end()));

// Korean syllables read in a Chinese page, and Chinese characters in the Korean one, come out as
// characters picked at random from the page's table, most of them rare; text of the page's own
// language is mostly written in its common characters. True when more than half of the syllables
// (for a Korean page) or Han characters (for a Chinese one) are common, or there are none.
bool cjkCharactersAreCommon(const std::vector<char32_t>& text, PageFamily family)
{
    qsizetype common = 0;
    qsizetype all = 0;
    for (const char32_t c : text) {
        const bool counted = family == PageFamily::Korean ? (c >= U'\uAC00' && c <= U'\uD7A3')
                                                          : QChar::script(c) == QChar::Script_Han;
        if (!counted)
            continue;
        const std::u32string_view list = family == PageFamily::Korean ? kCommonHangul : kCommonHan;
        ++all;
        common += std::binary_search(list.begin(), list.end(), c);
    }
    return all == 0 || common * 2 > all;
}

// As many signs outside ASCII as letters: half the text is symbols, as other pages' bytes read in
// a single-byte page often are ("єм¶№"). Signs alone, with no letter outside ASCII, are
// punctuation ("¡Hola!").
bool isHalfSigns(const std::vector<char32_t>& text)
{
    const auto signs = std::count_if(text.begin(), text.end(), isSign);
    const auto letters
        = std::count_if(text.begin(), text.end(), [](char32_t c) { return !isAscii(c) && isLetter(c); });
    return letters > 0 && signs >= letters;
}

// How a page's reading of short text looks: another page's bytes (unreadable characters, letters
// of two scripts, signs strewn in words, case changing mid-word); at first sight a text, but not
// of the languages written in the page (half of it symbols, letters no one of them uses together
// or there, mostly rare characters); or a plausible text.
enum class Plausibility { None, Weak, Plausible };

Plausibility plausibilityOf(const QString& reading, const QString& page)
{
    if (!isPlausibleReading(reading) || (page == QLatin1String("EUC-KR") && isHanWithoutHangul(reading)))
        return Plausibility::None;
    const QList<uint> units = reading.toUcs4();
    const std::vector<char32_t> text(units.begin(), units.end());
    bool fits = !isHalfSigns(text);
    switch (familyOfPage(page)) {
    case PageFamily::Western:
        fits = fits && latinLettersFitOneLanguage(text, kWesternLanguages)
            && westernLettersStandInTheirPlaces(text);
        break;
    case PageFamily::CentralEuropean:
        fits = fits && latinLettersFitOneLanguage(text, kCentralEuropeanLanguages);
        break;
    case PageFamily::Korean:
    case PageFamily::Chinese:
        fits = fits && cjkCharactersAreCommon(text, familyOfPage(page));
        break;
    case PageFamily::Other:
        break;
    }
    return fits ? Plausibility::Plausible : Plausibility::Weak;
}

struct Reading {
    QString text;
    Plausibility plausibility = Plausibility::None;
};

// Text the detector cannot judge read in each candidate page: the user's own first, then the common
// legacy ones, the detector's guess last. The first of the most plausible readings is taken; the
// guess, being wild on short text, is never more than weakly plausible, so a page it names whose
// languages are not weighed here does not outrank a common page's weak reading. None when no
// reading is even weakly plausible.
std::optional<Reading> mostPlausibleReading(
    const QByteArray& bytes, const QString& language, const QString& detected)
{
    QStringList pages = { windowsCodePageOfLanguage(language) };
    for (const char* page : kCommonLegacyCodePages)
        pages << QLatin1String(page);
    pages.removeDuplicates();
    const bool guessIsNew = !detected.isEmpty() && !pages.contains(detected);
    if (guessIsNew)
        pages << detected;
    std::optional<Reading> best;
    for (const QString& page : pages) {
        Reading reading;
        if (!codePageToUnicode(bytes, page, &reading.text))
            continue;
        reading.plausibility = plausibilityOf(reading.text, page);
        if (guessIsNew && page == pages.back())
            reading.plausibility = std::min(reading.plausibility, Plausibility::Weak);
        if (reading.plausibility != Plausibility::None
            && (!best || reading.plausibility > best->plausibility))
            best = std::move(reading);
        if (best && best->plausibility == Plausibility::Plausible)
            break;
    }
    return best;
}

QString decodeWith(QStringConverter::Encoding encoding, const QByteArray& bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

QString userLanguage()
{
    for (const char* name : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const QString value = QString::fromLocal8Bit(qgetenv(name));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString windowsCodePageOfLanguage(const QString& language)
{
    // "ll_TT.charset@modifier": only the language and territory matter.
    QString name = language.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    for (const auto& entry : kLanguageCodePages) {
        const QString key = QLatin1String(entry.language);
        const bool withTerritory = key.contains(QLatin1Char('_'));
        const QString part = withTerritory ? name : name.section(QLatin1Char('_'), 0, 0);
        if (part.compare(key, Qt::CaseInsensitive) == 0)
            return QLatin1String(entry.codePage);
    }
    return QStringLiteral("CP1252");
}

bool codePageToUnicode(const QByteArray& bytes, const QString& codePage, QString* text)
{
    const iconv_t converter = iconv_open("UTF-8", codePage.toLatin1().constData());
    if (converter == iconv_t(-1))
        return false;
    QByteArray utf8;
    QByteArray input = bytes; // iconv takes a non-const input pointer
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    char buffer[4096];
    bool ok = true;
    // A last pass with no input writes what a stateful code page still holds.
    for (bool flushing = false;;) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = flushing ? iconv(converter, nullptr, nullptr, &out, &outLeft)
                                       : iconv(converter, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, qsizetype(out - buffer));
        if (result != size_t(-1)) {
            if (flushing)
                break;
            flushing = true;
        } else if (errno != E2BIG) {
            ok = false; // EILSEQ: a sequence the page lacks; EINVAL: cut off at the end
            break;
        }
    }
    iconv_close(converter);
    if (ok)
        *text = QString::fromUtf8(utf8);
    return ok;
}

QString textOfUnknownEncoding(const QByteArray& bytes, const QString& language)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, bytes.mid(2));
    if (looksLikeUtf16(bytes, true))
        return decodeWith(QStringConverter::Utf16LE, bytes);
    if (looksLikeUtf16(bytes, false))
        return decodeWith(QStringConverter::Utf16BE, bytes);

    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // The detector's answer stands when it had enough text to judge, its page takes the bytes and
    // no other page reads them more plausibly; otherwise, and when it names no page, each page's
    // reading is weighed.
    const QString detected = detectedCodePage(bytes);
    if (bytesOutsideAscii(bytes) >= kMinDetectionBytes && !detected.isEmpty()
        && codePageToUnicode(bytes, detected, &text)) {
        const Plausibility detectedPlausibility = plausibilityOf(text, detected);
        if (detectedPlausibility != Plausibility::Plausible) {
            std::optional<Reading> reading = mostPlausibleReading(bytes, language, detected);
            if (reading && reading->plausibility > detectedPlausibility)
                return std::move(reading->text);
        }
        return text;
    }
    if (std::optional<Reading> reading = mostPlausibleReading(bytes, language, detected))
        return std::move(reading->text);
    if (codePageToUnicode(bytes, windowsCodePageOfLanguage(language), &text))
        return text;
    return ansiToUnicode(bytes);
}
