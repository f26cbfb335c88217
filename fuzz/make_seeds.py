#!/usr/bin/python3
"""Writes the small seed files of every fuzz target into fuzz/corpus/<target>/.

Each seed is a valid (or nearly valid) file of the target's format, a few kilobytes at most, so
that a fuzzer starts from the structures it has to get past. Needs sox, lame, oggenc, mpcenc,
wavpack, ffmpeg and python3-mutagen.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from mutagen import apev2, id3, mp4

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tiny_picture():
    # A 1x1 PNG: pictures are parsed for their size and colour depth.
    return bytes.fromhex(
        "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
        "1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082")


def id3v1(title=b"Title", artist=b"Artist", track=3):
    body = b"TAG" + title.ljust(30, b"\0") + artist.ljust(30, b"\0") + b"Album".ljust(30, b"\0")
    body += b"2001" + b"Comment".ljust(28, b"\0") + bytes([0, track, 17])
    return body


def lyrics3(fields):
    body = b"".join(key + b"%05d" % len(value) + value for key, value in fields)
    body = b"LYRICSBEGIN" + b"IND00002" + b"11" + body
    return body + b"%06d" % len(body) + b"LYRICS200"


def main():
    tmp = tempfile.mkdtemp()
    try:
        wav = os.path.join(tmp, "a.wav")
        run("sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.05", "sine", "440")
        stereo = os.path.join(tmp, "s.wav")
        run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", stereo, "synth", "0.03", "sine", "440")

        # MPEG audio, plain and with VBR header, then the ID3v2 variants on top of it.
        mp3 = os.path.join(tmp, "a.mp3")
        run("lame", "--quiet", "-b", "32", wav, mp3)
        put("mpeg_file", "cbr.mp3", read(mp3))
        vbr = os.path.join(tmp, "v.mp3")
        run("lame", "--quiet", "-V", "9", stereo, vbr)
        put("mpeg_file", "vbr-xing.mp3", read(vbr))

        for version in (3, 4):
            path = os.path.join(tmp, "id3v2%d.mp3" % version)
            shutil.copy(mp3, path)
            tags = id3.ID3()
            tags.add(id3.TIT2(encoding=3, text="Title"))
            tags.add(id3.TPE1(encoding=1, text="Artist"))
            tags.add(id3.TRCK(encoding=0, text="3/12"))
            tags.add(id3.TCON(encoding=0, text="(17)Rock"))
            tags.add(id3.COMM(encoding=1, lang="eng", desc="", text="Comment"))
            tags.add(id3.USLT(encoding=3, lang="eng", desc="", text="Lyrics\nline"))
            tags.add(id3.TXXX(encoding=3, desc="CATALOGNUMBER", text="CAT-1"))
            tags.add(id3.WXXX(encoding=0, desc="", url="http://example.org"))
            tags.add(id3.UFID(owner="http://musicbrainz.org", data=b"1234"))
            tags.add(id3.POPM(email="no@email", rating=196, count=3))
            tags.add(id3.PCNT(count=5))
            tags.add(id3.APIC(encoding=0, mime="image/png", type=3, desc="", data=tiny_picture()))
            tags.add(id3.TDRC(encoding=0, text="2001-02-03"))
            tags.save(path, v2_version=version, padding=lambda info: 16)
            put("id3v2_tag", "v2%d.mp3" % version, read(path)[:4096])
            if version == 3:
                put("mpeg_file", "id3v2-then-audio.mp3", read(path))
        # Version 2.2 and an unsynchronised tag, written by hand: mutagen writes neither.
        frame = b"TT2" + struct.pack(">I", 6)[1:] + b"\0Title"
        frame += b"PIC" + struct.pack(">I", 6 + len(tiny_picture()))[1:] + b"\0PNG\x03\0" + tiny_picture()
        put("id3v2_tag", "v22.tag", b"ID3\x02\0\0" + bytes([0, 0, 0, len(frame)]) + frame)
        text = b"\0\xff\xe0Title"
        unsynced = b"\0\xff\0\xe0Title"
        frame = b"TIT2" + struct.pack(">I", len(text)) + b"\0\0" + unsynced
        put("id3v2_tag", "unsynchronised.tag", b"ID3\x03\0\x80" + bytes([0, 0, 0, len(frame)]) + frame)

        put("id3v1_tag", "v11.tag", id3v1())
        put("id3v1_tag", "after-audio.mp3", read(mp3)[:600] + id3v1(b"T" * 30, b"A" * 30, 0))

        fields = [(b"LYR", b"[00:01]Line one\r\n[00:02]Line two"), (b"ETT", b"Title"),
                  (b"EAR", b"Artist"), (b"INF", b"Info"), (b"IMG", b"cover.jpg||Cover||[00:00]")]
        put("lyrics3_tag", "before-id3v1.mp3", read(mp3)[:300] + lyrics3(fields) + id3v1())
        put("lyrics3_tag", "at-end.mp3", read(mp3)[:300] + lyrics3(fields[:2]))

        ape = os.path.join(tmp, "ape.mp3")
        shutil.copy(mp3, ape)
        tag = apev2.APEv2()
        tag["Title"] = "Title"
        tag["Artist"] = "Artist"
        tag["Track"] = "3/12"
        tag["Rating"] = "80"
        tag["Cover Art (Front)"] = apev2.APEValue(b"cover.png\0" + tiny_picture(), apev2.BINARY)
        tag["Related"] = apev2.APEValue("http://example.org", apev2.EXTERNAL)
        tag.save(ape)
        apebytes = read(ape)
        put("apev2_tag", "header-and-footer.mp3", apebytes[-2048:])
        put("apev2_tag", "before-id3v1.mp3", apebytes[-2048:] + id3v1())

        # Ogg Vorbis with comments, one of them large.
        ogg = os.path.join(tmp, "a.ogg")
        run("oggenc", "-Q", "-q", "-1", "-t", "Title", "-a", "Artist", "-c", "TRACKNUMBER=3",
            "-o", ogg, wav)
        put("ogg_comment", "vorbis.ogg", read(ogg))
        big = os.path.join(tmp, "big.ogg")
        run("oggenc", "-Q", "-q", "-1", "-c", "LYRICS=" + "x" * 5000, "-o", big, wav)
        put("ogg_comment", "large-comment.ogg", read(big))
        put("ogg_file", "vorbis.ogg", read(ogg))
        put("ogg_file", "large-comment.ogg", read(big))

        # FLAC with comments, a picture and padding; its comment block alone for the block target.
        flac = os.path.join(tmp, "a.flac")
        run("flac", "-s", "-f", "--padding=64", "-o", flac, wav)
        png = os.path.join(tmp, "cover.png")
        with open(png, "wb") as f:
            f.write(tiny_picture())
        run("metaflac", "--set-tag=TITLE=Title", "--set-tag=ARTIST=One", "--set-tag=ARTIST=Two",
            "--set-tag=TRACKNUMBER=3", "--import-picture-from=3||Cover||" + png, flac)
        data = read(flac)
        put("flac_file", "tagged.flac", data)
        put("flac_file", "after-id3v2.flac", b"ID3\x03\0\0\0\0\0\x05\0\0\0\0\0" + data)
        position = 4
        while position + 4 <= len(data):
            header = data[position]
            length = int.from_bytes(data[position + 1:position + 4], "big")
            if header & 0x7F == 4:
                put("vorbis_comment", "flac-block.bin", data[position + 4:position + 4 + length])
            position += 4 + length
            if header & 0x80:
                break

        # MP4 with an item list, plain AAC streams.
        m4a = os.path.join(tmp, "a.m4a")
        run("ffmpeg", "-v", "quiet", "-i", wav, "-c:a", "aac", "-b:a", "16k", m4a)
        tags = mp4.MP4(m4a)
        tags["\xa9nam"] = "Title"
        tags["\xa9ART"] = "Artist"
        tags["trkn"] = [(3, 12)]
        tags["disk"] = [(1, 2)]
        tags["tmpo"] = [120]
        tags["cpil"] = True
        tags["covr"] = [mp4.MP4Cover(tiny_picture(), imageformat=mp4.MP4Cover.FORMAT_PNG)]
        tags["----:com.apple.iTunes:CATALOGNUMBER"] = [b"CAT-1"]
        tags.save()
        data = read(m4a)
        put("mp4_atoms", "tagged.m4a", data)
        faststart = os.path.join(tmp, "f.m4a")
        run("ffmpeg", "-v", "quiet", "-i", m4a, "-c", "copy", "-movflags", "+faststart", faststart)
        put("mp4_atoms", "moov-first.m4a", read(faststart))
        meta = data.find(b"meta")
        if meta >= 4:
            size = struct.unpack(">I", data[meta - 4:meta])[0]
            put("mp4_ilst", "meta.atom", data[meta - 4:meta - 4 + size])
        adts = os.path.join(tmp, "a.aac")
        run("ffmpeg", "-v", "quiet", "-i", wav, "-c:a", "aac", "-b:a", "16k", "-f", "adts", adts)
        put("aac_file", "adts.aac", read(adts))
        # ADIF: header of a constant-rate stream with one program element.
        put("aac_file", "adif.aac", b"ADIF\0" + bytes.fromhex("0000fa00020010c80000") + b"\0" * 64)

        wma = os.path.join(tmp, "a.wma")
        run("ffmpeg", "-v", "quiet", "-i", wav, "-c:a", "wmav2", "-b:a", "32k",
            "-metadata", "title=Title", "-metadata", "artist=Artist", "-metadata", "track=3",
            "-metadata", "WM/Composer=Composer", wma)
        put("asf_file", "tagged.wma", read(wma))

        mpc = os.path.join(tmp, "a.mpc")
        run("mpcenc", "--silent", "--quality", "1", stereo, mpc)
        put("musepack_file", "sv8.mpc", read(mpc)[:4096])
        # A stream version 7 header (no SV7 encoder is installed).
        sv7 = b"MP+\x17" + struct.pack("<IIHHHHI", 10, 0x10000000, 0, 0, 0, 0, 0x0E000000)
        put("musepack_file", "sv7.mpc", sv7 + b"\0" * 32)

        wv = os.path.join(tmp, "a.wv")
        run("wavpack", "-q", "-y", stereo, "-o", wv)
        put("wavpack_file", "lossless.wv", read(wv))
        wvh = os.path.join(tmp, "h.wv")
        run("wavpack", "-q", "-y", "-b24", stereo, "-o", wvh)
        put("wavpack_file", "hybrid.wv", read(wvh))

        # Monkey's Audio: descriptor and header of the new layout, and the old header.
        new = b"MAC " + struct.pack("<HHII", 3990, 0, 52, 24) + b"\0" * 36
        new += struct.pack("<HHIIIHHI", 2000, 0, 73728, 1000, 10, 16, 2, 44100)
        put("monkey_file", "new-header.ape", new + b"\0" * 64)
        old = b"MAC " + struct.pack("<HHHHIIIIII", 3970, 2000, 0, 2, 44100, 0, 0, 3, 100, 0)
        put("monkey_file", "old-header.ape", old + b"\0" * 64)

        riff = os.path.join(tmp, "tagged.wav")
        run("sox", wav, riff, "trim", "0", "0.01")
        info = b"".join(key + struct.pack("<I", len(value)) + value + (b"\0" if len(value) % 2 else b"")
                        for key, value in [(b"INAM", b"Title\0"), (b"IART", b"Artist\0"),
                                           (b"ITRK", b"3\0"), (b"ICMT", b"odd\0x")])
        body = read(riff)
        listchunk = b"LIST" + struct.pack("<I", 4 + len(info)) + b"INFO" + info
        body = body[:4] + struct.pack("<I", len(body) - 8 + len(listchunk)) + body[8:] + listchunk
        put("riff_info", "info-after-data.wav", body)
        put("riff_info", "plain.wav", read(riff))

        # WMA: a short file from ffmpeg and the crafted headers of the tests.
        wma = os.path.join(tmp, "a.wma")
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1:sample_rate=8000",
            "-ac", "1", "-c:a", "wmav2", "-b:a", "32k", "-metadata", "title=T", "-metadata", "artist=A", wma)
        put("asf_file", "ffmpeg.wma", read(wma))
        fixtures = os.path.join(os.path.dirname(ROOT), "..", "tests", "fixtures", "asf")
        for name in ("two-minutes-forty-eight.wma", "attributes-everywhere.wma", "object-count-unbounded.wma",
                     "attribute-lengths-past-object.wma"):
            put("asf_file", name, read(os.path.join(fixtures, name)))
    finally:
        shutil.rmtree(tmp)
    derive_check_mpeg_seeds()
    damaged_structure_seeds()
    derive_audio_file_seeds()
    text_seeds()
    cache_seeds()
    plugin_answer_seeds()
    audio_end_seeds()


def cue_sheet(file_line=b'FILE "source.wav" WAVE', tracks=None):
    """A sheet beside the target's own source.wav, with the tracks given or three plain ones."""
    if tracks is None:
        tracks = [(b"01", b"One", b"A1", [b"01 00:00:00"]), (b"02", b"Two", b"A2", [b"00 00:28:00", b"01 00:30:00"]),
                  (b"03", b"Three", b"A3", [b"01 01:00:37", b"02 01:10:00"])]
    lines = [b"REM GENRE Rock", b"REM DATE 1999", b'PERFORMER "Album Artist"', b'TITLE "Album"', file_line]
    for number, title, performer, indexes in tracks:
        lines += [b"  TRACK " + number + b" AUDIO", b'    TITLE "' + title + b'"', b'    PERFORMER "' + performer + b'"']
        lines += [b"    INDEX " + index for index in indexes]
    return b"\n".join(lines) + b"\n"


def text_seeds():
    """The sheets and records of the reader and parser tests, in their encodings and damages."""
    plain = cue_sheet()
    put("cue_reader", "plain.cue", plain)
    put("cue_reader", "crlf-lower-case.cue", plain.lower().replace(b"\n", b"\r\n"))
    put("cue_reader", "unquoted.cue", cue_sheet(b"FILE source.wav WAVE").replace(b'TITLE "Album"', b"TITLE Album"))
    put("cue_reader", "utf8-mark.cue", b"\xef\xbb\xbf" + plain.replace(b"A1", "Björk".encode()))
    put("cue_reader", "utf16le-mark.cue", plain.replace(b"A1", "Кино".encode()).decode().encode("utf-16"))
    put("cue_reader", "utf16be-mark.cue", b"\xfe\xff" + plain.decode().encode("utf-16-be"))
    put("cue_reader", "utf16le.cue", plain.decode().encode("utf-16-le"))
    put("cue_reader", "cp1252.cue", plain.replace(b"A1", "Björk".encode("cp1252")))
    put("cue_reader", "cp932.cue", plain.replace(b"A1", "椎名林檎".encode("cp932")))
    put("cue_reader", "times.cue", cue_sheet(tracks=[
        (b"01", b"a", b"p", [b"01 00:02:37"]), (b"02", b"b", b"p", [b"01 12:00"]),
        (b"03", b"c", b"p", [b"01 120:00:00"]), (b"04", b"d", b"p", [b"01 00:75:00"]),
        (b"05", b"e", b"p", [b"01 00:1x:00"]), (b"06", b"f", b"p", [])]))
    # Times past what any audio lasts or any number holds, beside ones that are no time at all.
    put("cue_reader", "absurd-times.cue", cue_sheet(tracks=[
        (b"01", b"a", b"p", [b"01 00:00:00"]), (b"02", b"b", b"p", [b"01 99999999999999999999999:00:00"]),
        (b"03", b"c", b"p", [b"01 99999999999999999999999:59:74"]), (b"04", b"d", b"p", [b"01 " + b"9" * 300]),
        (b"05", b"e", b"p", [b"01 " + b"9" * 308 + b":00:00"]), (b"06", b"f", b"p", [b"01 " + b"9" * 400]),
        (b"07", b"g", b"p", [b"01 -1:00:00"]), (b"08", b"h", b"p", [b"01 aa:bb:cc"]),
        (b"09", b"i", b"p", [b"01 00:60:00"]), (b"10", b"j", b"p", [b"00 1e30:00:00", b"01 1:2:3:4"])]))
    # Too few letters outside ASCII for the detector: each page's reading is weighed.
    put("cue_reader", "gb18030-short.cue", cue_sheet(tracks=[
        (b"01", "红豆".encode("gb18030"), b"p", [b"01 00:00:00"]),
        (b"02", "我愿意".encode("gb18030"), b"p", [b"01 00:30:00"])])
        .replace(b'"Album Artist"', '"王菲"'.encode("gb18030")).replace(b'"Album"', '"唱游"'.encode("gb18030")))
    put("cue_reader", "out-of-order.cue", cue_sheet(tracks=[
        (b"01", b"a", b"p", [b"01 00:00:00"]), (b"02", b"b", b"p", [b"01 01:30:00"]),
        (b"03", b"c", b"p", [b"01 00:30:00"])]))
    put("cue_reader", "two-files.cue", plain + b'FILE "C:\\Rips\\second.flac" WAVE\n  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n')
    put("cue_reader", "cut-mid-quote.cue", plain + b'    TITLE "Fou')

    put("freedb_parser", "record.txt", b"# xmcd\n#\n# Track frame offsets:\n#\t150\n\nDISCID=7a0b5c09\n"
        b"DTITLE=Pink Floyd / The Dark Side\nDTITLE= of the Moon\nDYEAR=1973\nDGENRE=Rock\n"
        b"TTITLE0=Speak to Me\nTTITLE1=\nTTITLE2=Shine On You Cra\nTTITLE2=zy Diamond\nTTITLE500=Far\n"
        b"EXTD=\nPLAYORDER=\n")
    put("freedb_parser", "slash-in-artist.txt", b"# xmcd\r\nDTITLE=AC/DC / Back in Black\r\nDYEAR=19x0\r\n"
        b"TTITLE98=Last\r\nTTITLE99=Over\r\n")


# The tag cache target takes a carrier's index in the low bits of its first byte and the kind of
# cache in bits 4-5 (see targets/tag_cache.cpp).
CARRIER_EXTENSIONS = ["mp3", "flac", "ogg", "wav", "wma", "m4a", "wv", "ape", "mpc"]


def cache_seeds():
    """Tag caches as a split writes them beside its tracks, one set per carrier kind."""
    frames = [(b"TIT2", b"\0Title"), (b"TPE1", b"\x01\xff\xfeA\0r\0t\0"), (b"TRCK", b"\x003/12"),
              (b"TCON", b"\0(17)Rock"), (b"COMM", b"\0engd\0Comment"), (b"TXXX", b"\0REPLAYGAIN_TRACK_GAIN\0-3.2 dB"),
              (b"APIC", b"\0image/png\0\x03\0" + tiny_picture()), (b"USLT", b"\x03eng\0la la")]
    caches = []
    for version in (3, 4):
        body = b"".join(id3v2_frame(key, data, version) for key, data in frames) + b"\0" * 16
        caches.append((0, "id3v2%d" % version, id3v2_tag(version, body)))
    caches.append((1, "id3v1", id3v1()))
    caches.append((2, "lyrics3", lyrics3([(b"LYR", b"[00:01]Line"), (b"ETT", b"Title"), (b"EAR", b"Artist")])))
    caches.append((3, "id3v2-ape-target", caches[0][2]))
    for index, ext in enumerate(CARRIER_EXTENSIONS):
        for slot, name, cache in caches:
            put("tag_cache", "%s-%s.bin" % (ext, name), bytes([index | slot << 4]) + cache)
        put("tag_cache", "%s-keep-own-tags.bin" % ext, bytes([index | 0x40]) + caches[0][2])


# The plug-in answer target: bit 0 of the first byte loads the rest as a file, bit 1 repairs
# double-encoded UTF-8 (see targets/plugin_xml.cpp).
def plugin_answer_seeds():
    """Answers of both layouts, the single-text answers and a search hit list."""
    format1 = (b'<?xml version="1.0"?><xmldata><artist name="Band" is-group="1"><artistinfo>'
               b'<item name="sort-name" content="Band, The"/><item name="formed-year" content="1990"/>'
               b'<item name="artist-picture-file" content="band.jpg"/><item name="biography">Bio\tgraphy</item>'
               b'<urls><url content="https://a.example"/><url/></urls><akas><aka content="TB"/></akas></artistinfo>'
               b'<relations><relation name="Member" type="6"/><!-- c --><relation name="Group" type="7"/></relations>'
               b'<akas><relation name="Other" type="99"/></akas><albums><album name="First"><albuminfo>'
               b'<item name="release-year" content="1999"/><item name="current-cd" content="1"/>'
               b'<item name="styles"><s content="Rock"/></item><item name="moods"><m content="calm"/></item>'
               b'<item name="album-review">Good</item></albuminfo><tracks>'
               b'<track number="7"><item name="title" content="Seven"/><item name="disc" content="2"/>'
               b'<item name="composer" content="A &amp;#233; B"/><item name="lyrics">la</item></track>'
               b'<track><item name="title" content="Two"/></track></tracks></album><!-- x --></albums>'
               b'</artist></xmldata>')
    album2 = (b'<album><framework-version>2</framework-version><status>ok</status><title>Live</title>'
              b'<release-year>2001</release-year><IsEmpty>false</IsEmpty><picture>c.tif</picture>'
              b'<involvedpersons><p><Name>Ann</Name><Role>Producer</Role></p></involvedpersons><tracks>'
              b'<track><current-track>1</current-track><current-cd>1</current-cd><title>Intro</title>'
              b'<musicians><m><Name>Bob</Name><Role>Drums</Role></m></musicians></track>'
              b'<track><current-track>2</current-track><title>Two</title></track></tracks></album>')
    artist2 = ('<artist><framework-version>2</framework-version><status>ok</status><name>BjÃ¶rk</name>'
               '<born-name>A &amp; B</born-name><formed-year>1990</formed-year><is-group>true</is-group>'
               '<urls><url>https://a.example</url></urls><relations>'
               '<relation><ArtistName>Also</ArtistName><RelationType>99</RelationType></relation>'
               '<relation><ArtistName>Member</ArtistName><RelationType>6</RelationType></relation>'
               '</relations></artist>').encode()
    answers = [
        ("format1-artist", format1),
        ("format2-album", album2),
        ("format2-artist", artist2),
        ("lyrics", b"<lyrics><framework-version>2</framework-version><x/><text>a\nb &amp;amp; c</text></lyrics>"),
        ("album-review", b"<album-review><framework-version>2</framework-version><x/><t>No Data Found</t></album-review>"),
        ("no-data", b"<album><framework-version>2</framework-version><status>no data found</status></album>"),
        ("error", b"<error>failed</error>"),
        ("search-hits", b"<result><hits><hit><title>T</title><id>1</id><details>d</details><data>x\ny</data></hit>"
                        b"<hit><id>2</id></hit></hits></result>"),
    ]
    for name, answer in answers:
        put("plugin_xml", name + ".xml", b"\0" + answer)
    put("plugin_xml", "format2-artist-repaired.xml", b"\2" + artist2)
    put("plugin_xml", "format1-artist-file.xml", b"\1" + format1)
    latin1 = '<?xml version="1.0" encoding="ISO-8859-1"?><lyrics><framework-version>2</framework-version><x/><t>Björk</t></lyrics>'
    put("plugin_xml", "latin1-file.xml", b"\1" + latin1.encode("latin-1"))


def derive_check_mpeg_seeds():
    """The stream checker's seeds: the MPEG analyser's, and the damage the checker looks for."""
    folder = os.path.join(ROOT, "mpeg_file")
    for name in sorted(os.listdir(folder)):
        put("check_mpeg", name, read(os.path.join(folder, name)))
    cbr = read(os.path.join(folder, "cbr.mp3"))
    vbr = read(os.path.join(folder, "vbr-xing.mp3"))
    middle = len(cbr) // 2
    put("check_mpeg", "damaged-mid-stream.mp3", cbr[:middle] + b"G" * 60 + cbr[middle + 60:])
    put("check_mpeg", "garbage-before-first-frame.mp3", b"G" * 100 + cbr)
    xing = vbr.find(b"Xing")
    if xing >= 0:
        put("check_mpeg", "xing-claims-2-31-frames.mp3",
            vbr[:xing + 8] + struct.pack(">I", 0x80000000) + vbr[xing + 12:])


def id3v2_frame(key, data, version):
    if version == 2:
        return key[:3] + struct.pack(">I", len(data))[1:] + data
    if version == 4:
        size = len(data)
        synchsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
        return key + synchsafe + b"\0\0" + data
    return key + struct.pack(">I", len(data)) + b"\0\0" + data


def id3v2_tag(version, body, flags=0):
    size = len(body)
    synchsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3" + bytes([version, 0, flags]) + synchsafe + body


def damaged_structure_seeds():
    """Files shaped to reach the readers' repairs and resynchronisation, which random bytes seldom do."""
    for version in (2, 3, 4):
        well_formed = b"".join(id3v2_frame(key, data, version) for key, data in (
            (b"TIT2", b"\0Song"), (b"TXXX", b"\0Comment\0c"), (b"POPM", b"x@y\0\x64"),
            (b"COMM", b"\0engd\0text"), (b"TRCK", b"\0" + b"2-05"),
            (b"APIC", b"\0image/png\0\x03\0" + b"p" * 80), (b"PCNT", b"\0\0\0\x09"))) + b"\0" * 30
        put("id3v2_tag", "well-formed-v2%d.tag" % version, id3v2_tag(version, well_formed) + b"\xAA" * 40)
        # The markers the repairs look for, planted where a size or an ID should be.
        planted = bytearray(well_formed)
        for at, key in ((11, b"PIC"), (40, b"NCON"), (75, b"NORM"), (120, b"MCDI"), (150, b"COMM")):
            planted[at:at + len(key)] = key
        for flags, name in ((0, "plain"), (0x80, "unsynchronised"), (0x40, "extended-header")):
            put("id3v2_tag", "repair-markers-v2%d-%s.tag" % (version, name),
                id3v2_tag(version, bytes(planted), flags) + b"\x55" * 20)
    # Frame headers, VBR headers and trailers with lying sizes among noise.
    noise = bytearray((i * 7919 + 13) % 251 for i in range(6000))
    frame = b"\xFF\xFB\x90\x64"
    for at in (100, 517, 934, 3000):
        noise[at:at + 4] = frame
    noise[136:140] = b"Xing"
    noise[2000:2004] = b"VBRI"
    noise[-136:-128] = b"LAME3.99"
    noise[-128:-125] = b"TAG"
    put("mpeg_file", "planted-markers.mp3", bytes(noise))
    lyrics = b"LYRICSBEGIN" + b"EAR99999xyz" + b"000400LYRICS200"
    put("mpeg_file", "lyrics-size-past-file.mp3", bytes(noise[:3000]) + lyrics)
    # Tags one after another in front of the audio, the last with a size past the file.
    tag = id3v2_tag(3, id3v2_frame(b"TIT2", b"\0Song", 3) + b"\0" * 20)
    put("mpeg_file", "stacked-id3v2.mp3", tag + tag + b"ID3\x03\0\0\x7F\x7F\x7F\x7F" + bytes(noise[:2000]))
    # WavPack blocks without a RIFF header, as converters write them: the rate by index, then by
    # its own sub-block, and a total left unknown so the blocks are walked.
    def bare_block(total, index, samples, flags, subs=b"\x05" * 16):
        return (b"wvpk" + struct.pack("<IH2xIIIII", 24 + len(subs), 0x410, total, index, samples, flags, 0)
                + subs)
    unknown = 0xFFFFFFFF
    put("wavpack_file", "bare-blocks.wv", bare_block(unknown, 0, 4800, (10 << 23) | 1)
        + bare_block(unknown, 4800, 4800, (10 << 23) | 1) + b"APETAGEX" + b"\0" * 24)
    put("wavpack_file", "bare-rate-sub-block.wv", bare_block(75600, 0, 37800, (15 << 23) | 1,
        b"\x27\x02" + struct.pack("<I", 37800)[:3] + b"\0" + b"\x0D\x02\x06\x3F\0\0"))


# The facade target takes the extension's index in its first byte (see targets/audio_file.cpp).
EXTENSIONS = ["mp3", "mp2", "mpc", "mp+", "wma", "ape", "flac", "fla", "ogg", "id32", "l3",
              "m4b", "mp4", "m4a", "m4p", "aac", "wav", "wave", "wv", "wvc"]


# The round-trip target likewise (see targets/round_trip.cpp).
ROUND_TRIP_EXTENSIONS = ["flac", "ogg", "wav", "wma", "mp3"]
# Its writer mode: a first byte of 128 + index saves a tag cache, 192 + index removes the tags;
# 6 * step more makes that write or flush of the save fail.
ROUND_TRIP_WRITER_EXTENSIONS = ["flac", "ogg", "wav", "wma", "m4a", "wv"]
ROUND_TRIP_FAILING_STEPS = [1, 3]


def derive_audio_file_seeds():
    """The seeds of the targets that take a format byte, made from the other targets' seeds."""
    for target in sorted(os.listdir(ROOT)):
        if target in ("audio_file", "round_trip", "check_mpeg"):
            continue
        for name in sorted(os.listdir(os.path.join(ROOT, target))):
            ext = name.rsplit(".", 1)[-1].lower()
            data = read(os.path.join(ROOT, target, name))
            if ext in EXTENSIONS:
                put("audio_file", target + "-" + name, bytes([EXTENSIONS.index(ext)]) + data)
            if ext in ROUND_TRIP_EXTENSIONS:
                put("round_trip", target + "-" + name, bytes([ROUND_TRIP_EXTENSIONS.index(ext)]) + data)
            if ext in ROUND_TRIP_WRITER_EXTENSIONS:
                index = ROUND_TRIP_WRITER_EXTENSIONS.index(ext)
                put("round_trip", "write-" + target + "-" + name, bytes([128 + index]) + data)
                put("round_trip", "clear-" + target + "-" + name, bytes([192 + index]) + data)
                # Real files carry the large tags and pictures whose saves take several writes.
                for step in ROUND_TRIP_FAILING_STEPS if target == "wild" else []:
                    put("round_trip", "fail-%d-write-%s-%s" % (step, target, name), bytes([128 + index + 6 * step]) + data)
                    put("round_trip", "fail-%d-clear-%s-%s" % (step, target, name), bytes([192 + index + 6 * step]) + data)


def audio_end_seeds():
    """PCM container headers that state more audio than follows, and FLAC frames cut at the end:
    where opening reads a cut file's audio end from its bytes."""
    pcm = bytes(range(256)) * 2
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    riff = lambda kind, chunks: kind + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks
    chunk = lambda key, data, size=None: key + struct.pack("<I", len(data) if size is None else size) + data
    put("audio_end", "plain.wav", riff(b"RIFF", chunk(b"fmt ", fmt) + chunk(b"data", pcm)))
    put("audio_end", "cut-mid-frame.wav", riff(b"RIFF", chunk(b"fmt ", fmt) + chunk(b"data", pcm + b"\1\2\3", 40000)))
    put("audio_end", "streamed.wav", riff(b"RIFF", chunk(b"fmt ", fmt) + chunk(b"data", pcm, 0xFFFFFFFF)))
    ds64 = struct.pack("<QQQI", 0, 40000, 10000, 0)
    put("audio_end", "rf64.wav",
        riff(b"RF64", chunk(b"ds64", ds64) + chunk(b"fmt ", fmt) + chunk(b"data", pcm, 0xFFFFFFFF)))
    tail = b"\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A"
    w64 = lambda key, data, size=None: key + tail + struct.pack("<Q", 24 + (len(data) if size is None else size)) + data
    w64_fmt = w64(b"fmt ", fmt)
    w64_data = w64(b"data", pcm, 40000)
    put("audio_end", "cut.w64", b"riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00"
        + struct.pack("<Q", 40 + len(w64_fmt) + len(w64_data)) + b"wave" + tail + w64_fmt + w64_data)
    comm = struct.pack(">hIh", 2, 10000, 16) + b"\x40\x0E\xAC\x44" + bytes(6)
    ssnd = struct.pack(">II", 0, 0) + pcm
    aiff = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", 40008) + ssnd
    put("audio_end", "cut.aiff", b"FORM" + struct.pack(">I", len(aiff)) + aiff)
    tmp = tempfile.mkdtemp()
    try:
        wav = os.path.join(tmp, "s.wav")
        run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.3", "sine", "440")
        flac = os.path.join(tmp, "s.flac")
        run("flac", "-s", "-b", "1152", "-o", flac, wav)
        whole = read(flac)
        put("audio_end", "frames.flac", whole)
        put("audio_end", "cut.flac", whole[: len(whole) * 7 // 10])
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    if sys.argv[1:] == ["--damaged-only"]:
        damaged_structure_seeds()
        sys.exit(derive_audio_file_seeds())
    if sys.argv[1:] == ["--audio-end-only"]:
        sys.exit(audio_end_seeds())
    if sys.argv[1:] == ["--derive-only"]:
        sys.exit(derive_audio_file_seeds())
    if sys.argv[1:] == ["--text-only"]:
        sys.exit(text_seeds())
    if sys.argv[1:] == ["--caches-and-answers-only"]:
        cache_seeds()
        sys.exit(plugin_answer_seeds())
    sys.exit(main())
