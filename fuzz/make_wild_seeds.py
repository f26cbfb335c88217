#!/usr/bin/python3
"""Writes seeds shaped like the files users' libraries hold into fuzz/corpus/<target>/wild-*.

The project's own seeds (make_seeds.py) are minimal; files made by the real encoders and taggers
carry what those tools write and ours do not: stacked and footer-carrying ID3v2 tags, tags of
several kinds in one file, phone-style MP4 metadata keys, ID3 chunks in WAVE files, DSD WavPack,
HE-AAC and FLAC in MP4, pictures, seek tables, encoder headers. Every file is a fraction of a second
of audio, so that a seed stays within the fuzzers' input limit; a larger one keeps its first and
last 64 KiB. Each file goes to every target that reads its kind, with the target's selector byte.

Needs ffmpeg, lame, flac, metaflac, oggenc, wavpack, mpcenc and python3-mutagen.
"""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from mutagen import apev2, flac, id3, mp4, oggvorbis, wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_seeds import (CARRIER_EXTENSIONS, EXTENSIONS, ROUND_TRIP_EXTENSIONS,  # noqa: E402
                        ROUND_TRIP_WRITER_EXTENSIONS, put, read, run)

PREFIX = "wild-"
EDGE = 64 * 1024

# The analyser target of each kind.
KIND_TARGETS = {
    "mp3": ["mpeg_file", "check_mpeg"],
    "flac": ["flac_file"],
    "ogg": ["ogg_file", "ogg_comment"],
    "wav": ["riff_info"],
    "wma": ["asf_file"],
    "m4a": ["mp4_atoms"],
    "mp4": ["mp4_atoms"],
    "wv": ["wavpack_file"],
    "mpc": ["musepack_file"],
    "aac": ["aac_file"],
}


def edges(data):
    return data if len(data) <= 2 * EDGE else data[:EDGE] + data[-EDGE:]


def id3v2_extent(data):
    """The length of the ID3v2 tag at the start of data (header, body and footer), or 0."""
    if len(data) < 10 or data[:3] != b"ID3":
        return 0
    size = 0
    for b in data[6:10]:
        size = (size << 7) | (b & 0x7F)
    return 10 + size + (10 if data[3] == 4 and data[5] & 0x10 else 0)


def distribute(name, data):
    """Puts one file into every target that reads its kind."""
    ext = name.rsplit(".", 1)[-1]
    data = edges(data)
    seed = PREFIX + name
    if ext in EXTENSIONS:
        put("audio_file", seed, bytes([EXTENSIONS.index(ext)]) + data)
    if ext in ROUND_TRIP_EXTENSIONS:
        put("round_trip", seed, bytes([ROUND_TRIP_EXTENSIONS.index(ext)]) + data)
    if ext in ROUND_TRIP_WRITER_EXTENSIONS:
        index = ROUND_TRIP_WRITER_EXTENSIONS.index(ext)
        put("round_trip", "write-" + seed, bytes([128 + index]) + data)
        put("round_trip", "clear-" + seed, bytes([192 + index]) + data)
    for target in KIND_TARGETS.get(ext, []):
        put(target, seed, data)
    # A leading tag, alone for the tag target and as the cache a split writes for each carrier.
    extent = id3v2_extent(data)
    if extent:
        tag = data[:extent]
        put("id3v2_tag", seed, tag + data[extent:extent + 64])
        for index, carrier in enumerate(CARRIER_EXTENSIONS):
            put("tag_cache", "%s%s-%s.bin" % (PREFIX, carrier, name), bytes([index]) + tag)
    # A trailing APEv2 tag (before an ID3v1 tag or at the end), with a little audio before it.
    ape = data.rfind(b"APETAGEX", 0, len(data) - 24)
    if ape >= 0:
        start = data.find(b"APETAGEX")
        put("apev2_tag", seed, data[max(0, start - 64):])


def mp3_tags():
    """The frames taggers write: texts in every encoding, several comments (one with an odd
    language), lyrics, a picture, user texts and links, private and play-count frames."""
    tags = id3.ID3()
    tags.add(id3.TIT2(encoding=3, text="Wild Title"))
    tags.add(id3.TPE1(encoding=1, text=["First Artist", "Second Artist"]))
    tags.add(id3.TALB(encoding=0, text="Album"))
    tags.add(id3.TPE2(encoding=2, text="Album Artist"))
    tags.add(id3.TRCK(encoding=0, text="03/12"))
    tags.add(id3.TPOS(encoding=0, text="1/2"))
    tags.add(id3.TDRC(encoding=0, text="2004-05-06"))
    tags.add(id3.TCON(encoding=0, text=["(17)Rock", "Live"]))
    tags.add(id3.TCOM(encoding=1, text="Композитор"))
    tags.add(id3.TSSE(encoding=0, text="LAME 64bits version 3.100"))
    tags.add(id3.COMM(encoding=1, lang="eng", desc="", text="Main comment"))
    tags.add(id3.COMM(encoding=3, lang="XXX", desc="iTunNORM", text=" 00000A3C 00000A3C"))
    tags.add(id3.COMM(encoding=1, lang="\0e\0", desc="", text="Odd language"))
    tags.add(id3.USLT(encoding=1, lang="eng", desc="", text="First line\r\nSecond line"))
    tags.add(id3.TXXX(encoding=3, desc="REPLAYGAIN_TRACK_GAIN", text="-6.54 dB"))
    tags.add(id3.TXXX(encoding=3, desc="MusicBrainz Album Id", text="f0e1d2c3-0000-4000-8000-123456789abc"))
    tags.add(id3.WXXX(encoding=0, desc="", url="http://example.org/wild"))
    tags.add(id3.WOAR(url="http://example.org/artist"))
    tags.add(id3.UFID(owner="http://musicbrainz.org", data=b"0123456789"))
    tags.add(id3.PRIV(owner="WM/MediaClassPrimaryID", data=b"\xbc}`\xd1#\xe3\xe2K\x86\xa1H\xa4*(D\x1e"))
    tags.add(id3.POPM(email="Windows Media Player 9 Series", rating=255, count=0))
    tags.add(id3.PCNT(count=12))
    tags.add(id3.RVA2(desc="track", channel=1, gain=-2.5, peak=0.9))
    tags.add(id3.TSRC(encoding=0, text="GBAAA0400001"))
    tags.add(id3.TBPM(encoding=0, text="120"))
    tags.add(id3.TCMP(encoding=0, text="1"))
    tags.add(id3.GEOB(encoding=0, mime="application/octet-stream", filename="a.bin", desc="blob", data=b"\x01" * 40))
    return tags


def add_picture(tags, picture):
    tags.add(id3.APIC(encoding=0, mime="image/jpeg", type=3, desc="Cover", data=picture))
    tags.add(id3.APIC(encoding=1, mime="image/jpeg", type=4, desc="Back", data=picture))


def id3v2_footer_tag(tag):
    """A version 2.4 tag with the footer flag and its "3DI" footer, as some taggers write it."""
    assert tag[3] == 4
    header = tag[:5] + bytes([tag[5] | 0x10]) + tag[6:10]
    return header + tag[10:] + b"3DI" + header[3:]


def id3v1(title=b"Wild Title", artist=b"First Artist", track=3, genre=17):
    body = b"TAG" + title.ljust(30, b"\0")[:30] + artist.ljust(30, b"\0")[:30] + b"Album".ljust(30, b"\0")
    return body + b"2004" + b"Comment".ljust(28, b"\0") + bytes([0, track, genre])


def tag_bytes(tags, version):
    """The bytes of an ID3v2 tag as mutagen saves it (without padding beyond a little)."""
    with tempfile.NamedTemporaryFile(suffix=".mp3") as f:
        tags.save(f.name, v2_version=version, padding=lambda info: 32)
        return read(f.name)


def mp3_seeds(tmp, wav, picture):
    mp3 = os.path.join(tmp, "lame.mp3")
    run("lame", "--quiet", "-V", "6", wav, mp3)
    audio = read(mp3)
    tags = mp3_tags()
    add_picture(tags, picture)
    v24 = tag_bytes(tags, 4)
    v23 = tag_bytes(mp3_tags(), 3)
    distribute("mutagen-v24-picture.mp3", v24 + audio + id3v1())
    distribute("mutagen-v23.mp3", v23 + audio)
    # An older tag left behind a newer one, as some taggers prepend instead of replacing.
    distribute("stacked-id3v2.mp3", tag_bytes(mp3_tags(), 4) + v23 + audio)
    distribute("id3v24-footer.mp3", id3v2_footer_tag(tag_bytes(mp3_tags(), 4)) + audio)
    # A tag with a footer after the audio, before ID3v1: where appended tags live.
    distribute("id3v24-footer-at-end.mp3", audio + id3v2_footer_tag(tag_bytes(mp3_tags(), 4)) + id3v1())

    # lame's own tags (version 2.3 and 1.1), a constant rate with its "Info" header.
    tagged = os.path.join(tmp, "lame-tags.mp3")
    run("lame", "--quiet", "-b", "64", "--tt", "Lame Title", "--ta", "Lame Artist", "--tl", "Album",
        "--ty", "2001", "--tn", "4/9", "--tg", "Jazz", "--tc", "lame comment", "--add-id3v2", wav, tagged)
    distribute("lame-tags-cbr.mp3", read(tagged))

    # mp3gain-style: an APEv2 tag with gain items between the audio and an ID3v1 tag.
    gained = os.path.join(tmp, "gain.mp3")
    with open(gained, "wb") as f:
        f.write(v23 + audio + id3v1())
    ape = apev2.APEv2()
    ape["MP3GAIN_MINMAX"] = "120,210"
    ape["REPLAYGAIN_TRACK_GAIN"] = "-4.50 dB"
    ape["REPLAYGAIN_TRACK_PEAK"] = "0.912345"
    ape.save(gained)
    distribute("id3v2-apev2-id3v1.mp3", read(gained))

    # ADTS AAC behind an ID3v2 tag, as some downloads come.
    adts = os.path.join(tmp, "a.aac")
    run("ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "32k", "-f", "adts", adts)
    distribute("id3v2-before-adts.aac", v23 + read(adts))


def flac_seeds(tmp, wav, png):
    path = os.path.join(tmp, "a.flac")
    run("flac", "-s", "-f", "-8", "--seekpoint=0.1s", "--padding=512", "-T", "TITLE=Wild Title",
        "-T", "ARTIST=One", "-T", "ARTIST=Two", "-T", "TRACKNUMBER=3", "-T", "TRACKTOTAL=12",
        "-T", "REPLAYGAIN_TRACK_GAIN=-3.20 dB", "-T", "CUESHEET=REM x", "-o", path, wav)
    run("metaflac", "--import-picture-from=3|image/png|Cover||" + png, path)
    run("metaflac", "--import-picture-from=4|image/png|Back||" + png, path)
    data = read(path)
    distribute("flac-seektable-pictures.flac", data)
    # Tags of another kind around the stream, as some taggers leave them.
    distribute("flac-id3v2-id3v1.flac", tag_bytes(mp3_tags(), 3) + data + id3v1())
    # mutagen's rewrite: the comment moved, the padding resized.
    tagged = os.path.join(tmp, "m.flac")
    shutil.copy(path, tagged)
    f = flac.FLAC(tagged)
    f["LYRICS"] = "la " * 200
    f["COMMENT"] = "written by mutagen"
    f.save()
    distribute("flac-mutagen-rewrite.flac", read(tagged))


def ogg_seeds(tmp, wav, picture):
    path = os.path.join(tmp, "a.ogg")
    run("oggenc", "-Q", "-q", "0", "-t", "Wild Title", "-a", "Artist", "-l", "Album", "-N", "3",
        "-c", "REPLAYGAIN_TRACK_GAIN=-2.00 dB", "-o", path, wav)
    distribute("oggenc-tags.ogg", read(path))
    # A picture as a base64 comment, which pushes the comment packet over several pages.
    f = oggvorbis.OggVorbis(path)
    block = flac.Picture()
    block.type = 3
    block.mime = "image/jpeg"
    block.data = picture
    f["METADATA_BLOCK_PICTURE"] = [base64.b64encode(block.write()).decode()]
    f["COVERART"] = [base64.b64encode(picture).decode()]
    f.save()
    distribute("mutagen-picture-comment.ogg", read(path))


def wav_seeds(tmp, wav, picture):
    info = os.path.join(tmp, "info.wav")
    run("ffmpeg", "-v", "error", "-y", "-i", wav, "-metadata", "title=Wild Title", "-metadata", "artist=Artist",
        "-metadata", "comment=INFO comment", "-metadata", "date=2004", info)
    distribute("ffmpeg-info.wav", read(info))
    # An "id3 " chunk written by mutagen beside the INFO list, with a picture.
    both = os.path.join(tmp, "both.wav")
    shutil.copy(info, both)
    f = wave.WAVE(both)
    f.add_tags()
    for frame in mp3_tags().values():
        f.tags.add(frame)
    add_picture(f.tags, picture)
    f.save()
    distribute("info-and-id3-chunk.wav", read(both))
    # The upper-case chunk name other writers use, on a file without INFO.
    upper = os.path.join(tmp, "upper.wav")
    shutil.copy(wav, upper)
    f = wave.WAVE(upper)
    f.add_tags()
    f.tags.add(id3.TIT2(encoding=3, text="Only ID3"))
    f.save()
    distribute("id3-chunk-upper-case.wav", read(upper).replace(b"id3 ", b"ID3 ", 1))


def m4a_seeds(tmp, wav, picture_path):
    plain = os.path.join(tmp, "a.m4a")
    run("ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "48k", plain)
    tagged = os.path.join(tmp, "tagged.m4a")
    shutil.copy(plain, tagged)
    f = mp4.MP4(tagged)
    f["\xa9nam"] = "Wild Title"
    f["\xa9ART"] = "Artist"
    f["aART"] = "Album Artist"
    f["\xa9alb"] = "Album"
    f["\xa9day"] = "2004-05-06T00:00:00Z"
    f["\xa9gen"] = "Rock"
    f["trkn"] = [(3, 12)]
    f["disk"] = [(1, 2)]
    f["tmpo"] = [120]
    f["cpil"] = False
    f["pgap"] = True
    f["\xa9lyr"] = "First line\rSecond line"
    f["covr"] = [mp4.MP4Cover(read(picture_path), imageformat=mp4.MP4Cover.FORMAT_JPEG)]
    f["----:com.apple.iTunes:iTunNORM"] = [b" 00000A3C 00000A3C"]
    f["----:com.apple.iTunes:MusicBrainz Track Id"] = [b"f0e1d2c3-0000-4000-8000-123456789abc"]
    f.save()
    distribute("mutagen-ilst-cover.m4a", read(tagged))
    faststart = os.path.join(tmp, "fast.m4a")
    run("ffmpeg", "-v", "error", "-y", "-i", tagged, "-c", "copy", "-map_metadata", "0",
        "-movflags", "+faststart", faststart)
    distribute("faststart.m4a", read(faststart))
    # A phone's recording: metadata as "mdta" keys in moov/meta, no udta/meta/ilst.
    phone = os.path.join(tmp, "phone.m4a")
    run("ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "48k", "-movflags", "use_metadata_tags",
        "-metadata", "com.apple.quicktime.make=Phone Maker", "-metadata", "com.apple.quicktime.model=Phone 12",
        "-metadata", "com.apple.quicktime.location.ISO6709=+48.8577+002.2950+035.000/",
        "-metadata", "com.apple.quicktime.creationdate=2024-05-06T07:08:09+0200", phone)
    distribute("phone-mdta-keys.m4a", read(phone))
    # FLAC and ALAC in MP4: their rates live in the codec's own box.
    fl = os.path.join(tmp, "flac.mp4")
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=96000:d=0.1", "-ac", "2",
        "-c:a", "flac", "-strict", "-2", fl)
    distribute("flac-in-mp4.mp4", read(fl))
    alac = os.path.join(tmp, "alac.m4a")
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=96000:d=0.1", "-ac", "2",
        "-c:a", "alac", alac)
    distribute("alac-96k.m4a", read(alac))
    # HE-AAC: LC whose configuration announces SBR (ffmpeg has no HE-AAC encoder).
    lc = os.path.join(tmp, "lc.m4a")
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=22050:d=0.5", "-ac", "1",
        "-c:a", "aac", "-b:a", "24k", lc)
    data = read(lc)
    core = bytes.fromhex("138856e500")
    if data.count(core) == 1:
        distribute("he-aac-sync-extension.m4a", data.replace(core, bytes.fromhex("138856e5a0")))
        distribute("he-aac-explicit-ps.m4a", data.replace(core, bytes.fromhex("eb8a080000")))


def wavpack_seeds(tmp, wav, stereo):
    path = os.path.join(tmp, "a.wv")
    run("wavpack", "-q", "-y", "-hh", "-x", "-w", "Title=Wild Title", "-w", "Artist=Artist",
        "-w", "Track=3/12", "-w", "Replaygain_Track_Gain=-1.00 dB", stereo, "-o", path)
    distribute("wavpack-apev2.wv", read(path))
    hybrid = os.path.join(tmp, "h.wv")
    run("wavpack", "-q", "-y", "-b96", "-c", stereo, "-o", hybrid)
    distribute("wavpack-hybrid.wv", read(hybrid))
    # DSD from a DSD stream file of silence, as WavPack 5 stores it.
    seconds, rate, block = 0.05, 2822400, 4096
    samples = int(seconds * rate)
    per_channel = samples // 8
    data = bytearray()
    for start in range(0, per_channel, block):
        used = min(block, per_channel - start)
        data += (b"\x69" * used + b"\0" * (block - used)) * 2
    fmt = b"fmt " + struct.pack("<QIIIIIIQII", 52, 1, 0, 2, 2, rate, 1, samples, block, 0)
    body = fmt + b"data" + struct.pack("<Q", 12 + len(data)) + bytes(data)
    dsf = os.path.join(tmp, "a.dsf")
    with open(dsf, "wb") as f:
        f.write(b"DSD " + struct.pack("<QQQ", 28, 28 + len(body), 0) + body)
    dsd = os.path.join(tmp, "dsd.wv")
    run("wavpack", "-q", "-y", dsf, "-o", dsd)
    distribute("wavpack-dsd.wv", read(dsd))
    # A leading ID3v2 tag, which WavPack files sometimes carry from a converted MP3.
    distribute("wavpack-after-id3v2.wv", tag_bytes(mp3_tags(), 3) + read(path))


def other_seeds(tmp, wav, stereo):
    mpc = os.path.join(tmp, "a.mpc")
    run("mpcenc", "--silent", "--quality", "3", stereo, mpc)
    ape = apev2.APEv2()
    ape["Title"] = "Wild Title"
    ape["Artist"] = "Artist"
    ape["Cover Art (Front)"] = apev2.APEValue(b"cover.jpg\0" + b"\xff\xd8\xff\xe0" + b"\0" * 60, apev2.BINARY)
    ape.save(mpc)
    distribute("mpcenc-apev2.mpc", read(mpc))
    wma = os.path.join(tmp, "a.wma")
    run("ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "wmav2", "-b:a", "48k", "-metadata", "title=Wild Title",
        "-metadata", "artist=Artist", "-metadata", "WM/AlbumArtist=Album Artist", "-metadata", "WM/TrackNumber=3",
        "-metadata", "WM/Year=2004", "-metadata", "WM/Genre=Rock", wma)
    distribute("ffmpeg-tags.wma", read(wma))


def main():
    tmp = tempfile.mkdtemp()
    try:
        wav = os.path.join(tmp, "a.wav")
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=44100:d=0.4", "-ac", "1", wav)
        stereo = os.path.join(tmp, "s.wav")
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=44100:d=0.3", "-ac", "2", stereo)
        jpeg = os.path.join(tmp, "cover.jpg")
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=32x32:d=1", "-frames:v", "1", jpeg)
        png = os.path.join(tmp, "cover.png")
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=16x16:d=1", "-frames:v", "1", png)
        # WAVE keeps its samples as they are: a short, narrow tone keeps those seeds small.
        small = os.path.join(tmp, "small.wav")
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=8000:d=0.2", "-ac", "1", small)
        picture = read(jpeg)
        mp3_seeds(tmp, wav, picture)
        flac_seeds(tmp, wav, png)
        ogg_seeds(tmp, wav, picture)
        wav_seeds(tmp, small, picture)
        m4a_seeds(tmp, wav, jpeg)
        wavpack_seeds(tmp, wav, stereo)
        other_seeds(tmp, wav, stereo)
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    sys.exit(main())
