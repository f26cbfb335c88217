#include "fuzz/FuzzSupport.h"

#include "foundation/VLKException.h"
#include "taglib/model/DRVAbstractFile.h"
#include "taglib/model/DRVAbstractTagClass.h"
#include "taglib/model/DRVAbstractTagField.h"
#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"
#include "taglib/model/TagFieldList.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#ifdef VLK_FUZZ_ALLOCATION_GUARD
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// A picture's export line saves the picture into the temporary folder. Each fuzz process gets a
// folder of its own, emptied after every input: otherwise every run leaves files in /tmp and the
// search for a free "Copy (n) of" name grows slower with each input.
std::string scratchFolder;

void removeScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder, ignored);
}

// Writers sync what they write; on a busy shared disc one sync can outlast the fuzzer's timeout.
// A memory file system, where there is one, makes the sync free. The fuzz runner names a folder of
// its own for each run and removes it afterwards: a target that dies on a finding never reaches
// its exit handler.
std::filesystem::path scratchBase()
{
    if (const char* given = std::getenv("VLK_FUZZ_SCRATCH_BASE"); given && *given)
        return given;
    const std::filesystem::path memory("/dev/shm");
    std::error_code error;
    if (std::filesystem::is_directory(memory, error) && access(memory.c_str(), W_OK | X_OK) == 0)
        return memory;
    return std::filesystem::temp_directory_path();
}

void makeScratchFolder()
{
    std::string pattern = (scratchBase() / "vlk-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    scratchFolder = pattern;
    setenv("TMPDIR", scratchFolder.c_str(), 1);
    std::atexit(removeScratchFolder);
}

#ifdef VLK_FUZZ_ALLOCATION_GUARD
// Set only while a target runs on an input; 0 lets libFuzzer's own allocations through.
size_t allocationLimit = 0;

void guardAllocation(const volatile void*, size_t size)
{
    if (allocationLimit != 0 && size > allocationLimit) {
        std::fprintf(stderr, "==ALLOCATION== %zu bytes asked for, limit %zu\n", size, allocationLimit);
        __sanitizer_print_stack_trace();
        std::abort();
    }
}

void ignoreFree(const volatile void*) { }
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#ifdef VLK_FUZZ_ALLOCATION_GUARD
    allocationLimit = size * fuzz::AllocationFactor + fuzz::AllocationSlack;
#endif
    const int result = fuzz::testOneInput(data, size);
#ifdef VLK_FUZZ_ALLOCATION_GUARD
    allocationLimit = 0;
#endif
    return result;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
#ifdef VLK_FUZZ_ALLOCATION_GUARD
    __sanitizer_install_malloc_and_free_hooks(guardAllocation, ignoreFree);
#endif
    if (scratchFolder.empty())
        makeScratchFolder();
    // Parsers may ask Qt for the temporary folder or the locale, which wants an application object.
    // It is never destroyed (Qt keeps it reachable): at exit Qt's own globals may already be gone.
    if (!QCoreApplication::instance())
        new QCoreApplication(*argc, *argv);
    return 0;
}

namespace fuzz {

namespace {

// Keeps results alive so that the calls are not optimised away.
volatile qsizetype sink = 0;

void use(const QString& text) { sink = sink + text.size(); }
void use(int value) { sink = sink + value; }
void use(const TDRVAudioFileDateRecord& date) { sink = sink + date.Year; }
template <typename E>
void useEnum(E value) { sink = sink + static_cast<int>(value); }

void exerciseGetter(TDRVAudioFileAbstractPropertyGetter& g)
{
    use(g.GetArtist()); use(g.GetTitle()); use(g.GetISRC()); use(g.GetAlbum());
    use(g.GetComment()); use(g.GetGenre()); use(g.GetLyrics()); use(g.GetFeaturedArtist());
    use(g.GetSubtitle()); use(g.GetAlbumArtist()); use(g.GetRemix());
    use(g.GetArtistSortOrder()); use(g.GetAlbumSortOrder()); use(g.GetTitleSortOrder());
    use(g.GetBandOrchestra()); use(g.GetBiography()); use(g.GetBPM()); use(g.GetComposer());
    use(g.GetConductor()); use(g.GetCopyright()); use(g.GetEncodedBy()); use(g.GetLyricist());
    use(g.GetMood()); use(g.GetOriginalFilename()); use(g.GetPreference());
    use(g.GetPublisher()); use(g.GetSituation()); use(g.GetStudio()); use(g.GetTempo());
    use(g.GetOriginalTitle()); use(g.GetOriginalArtist()); use(g.GetArtistURL());
    use(g.GetAudioFileURL()); use(g.GetOriginalLyricist()); use(g.GetLanguage());
    use(g.GetPartOfSeries()); use(g.GetSubtracks());
    use(g.GetCurrentTrack()); use(g.GetTotalTrack()); use(g.GetCurrentCD());
    use(g.GetTotalCD()); use(g.GetRating()); use(g.GetObscure());
    useEnum(g.GetReleaseType()); useEnum(g.GetQuality());
    use(g.GetAlbumSubtitle()); use(g.GetAlbumID()); use(g.GetMedia());
    use(g.GetSoftwareSettings()); use(g.GetAlbumArtistSortOrder());
    use(g.GetCustomTagField1()); use(g.GetCustomTagField2()); use(g.GetCustomTagField3());
    use(g.GetCustomTagField4()); use(g.GetCustomTagField5()); use(g.GetInitialKey());
    use(g.GetContentGroupDescription()); use(g.GetCommercialURL());
    use(g.GetRadioStationURL()); use(g.GetPublisherURL()); use(g.GetTIPL()); use(g.GetTMCL());
    use(g.GetOwner()); use(g.GetProducedNotice()); use(g.GetCatalogNumber());
    use(g.GetMultipleArtists());
    use(g.GetOriginalRecordingDate()); use(g.GetRecordingDate()); use(g.GetTaggingTime());
    use(g.GetReleaseDate());
    use(g.GetPUID()); use(g.GetMusicBrainzArtistID()); use(g.GetMusicBrainzAlbumID());
    use(g.GetMusicBrainzRecordingID()); use(g.GetAcoustIDFingerprint()); use(g.GetAcoustID());
    use(g.GetAccurateRipId());
}

} // namespace

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString scratchPath(const QString& name)
{
    const std::string folder = scratchFolder.empty()
        ? std::filesystem::temp_directory_path().string() : scratchFolder;
    return QString::fromStdString(folder) + QLatin1Char('/') + name;
}

void emptyScratchFolder()
{
    if (scratchFolder.empty())
        return;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

void exerciseTag(TDRVAbstractTagClass& tag)
{
    tolerate([&] {
        use(tag.Version());
        use(tag.Size());
        use(int(tag.IsEmpty()));
        if (TagFieldList* list = tag.TagList()) {
            for (int i = 0; i < list->count(); ++i) {
                TDRVAbstractTagField* field = list->at(i);
                if (!field)
                    continue;
                use(field->ToString());
                use(field->ToXML());
                use(field->FrameSize());
                use(int(field->Exists()));
            }
        }
        use(tag.GetContentByKey(QStringLiteral("TITLE")));
        use(tag.GetContentByKeyAsInteger(QStringLiteral("TRACKNUMBER")));
        if (TDRVAudioFileAbstractPropertyGetter* getter = tag.PropertyGetter())
            exerciseGetter(*getter);
    });
    tolerate([&] {
        MemoryStream out;
        tag.SaveToStream(out);
        sink = sink + out.size();
    });
    emptyScratchFolder();
}

void exerciseFile(TDRVAbstractFile& file)
{
    use(file.Version());
    use(file.ProfileName());
    use(int(file.Exists()));
    use(int(file.Bitrate()));
    use(int(file.Duration()));
    use(int(file.SampleRate()));
    use(int(file.Channels()));
    use(int(file.BitsPerSample()));
    use(int(file.IsVBR()));
    use(file.FileType());
    tolerate([&] { use(file.ToXML()); });
}

} // namespace fuzz
