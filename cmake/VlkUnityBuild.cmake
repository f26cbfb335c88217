# Unity builds: each library and test program compiles its sources in batches, one compiler run
# per batch, so the Qt and GoogleTest headers are parsed once a batch instead of once a source.
# On a clean build that saves about a third of the compile time.
option(VLK_UNITY_BUILD "Compile the sources of each target in batches" ON)
if(VLK_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  # A source included into a batch counts as a header to GCC, which then warns about every test
  # fixture in an anonymous namespace; in a source of its own that is what such a fixture is for.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# Sources whose file-local names clash with a neighbour's are compiled alone. Paths below the
# source folder.
set(VLK_UNITY_ALONE
  foundation/RecursiveScan.cpp
  foundation/VLKGlobal.cpp
  taglib/facade/MPEGTagRewrite.cpp
  taglib/facade/TagTranscoder.cpp
  taglib/formats/mpeg/DRVAudioFileMPEGFile.cpp
  taglib/formats/mpeg/MPEGFrameHeader.cpp
  taglib/formats/musepack/DRVAudioFileMPCFile.cpp
  taglib/formats/ogg/DRVAudioFileOGGVorbisFile.cpp
  taglib/formats/ogg/OggCommentPage.cpp
  taglib/tags/mp4/M4ATag.cpp
  taglib/tags/wma/ASFAttributeFile.cpp
  analyser/MPEGCheckerObjectUnit.cpp
  app/EncoderSettingsDialogs.cpp
  app/VLKMainForm.cpp
  tests/analyser/AnalysisThreads_test.cpp
  tests/app/Split_test.cpp
  tests/engine/CUEFileReader_test.cpp
  tests/engine/FreeDBParser_test.cpp
  tests/engine/OutputFormats_test.cpp
  tests/foundation/DRVClassHelper_test.cpp
  tests/foundation/DRVClassHelperFiles_test.cpp
  tests/online/UpdateCheck_test.cpp
  tests/taglib/facade/DRVAudioFile_test.cpp
  tests/taglib/facade/InPlaceWriters_test.cpp
  tests/taglib/facade/MPEGTagRewrite_test.cpp
  tests/taglib/facade/TagTranscoder_test.cpp
  tests/taglib/facade/WildFiles_test.cpp
  tests/taglib/formats/ape/DRVAudioFileWavePackFile_test.cpp
  tests/taglib/tags/id3v2/DRVAudioFileID3v2PropertyGetter_test.cpp
  tests/taglib/tags/id3v2/DRVAudioFileID3v2TagClass_test.cpp
  tests/taglib/tags/mp4/M4ATag_test.cpp
)

# Applies VLK_UNITY_ALONE to the targets of the calling folder.
macro(vlk_unity_exclusions)
  foreach(vlk_source IN LISTS VLK_UNITY_ALONE)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${vlk_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endmacro()
