#!/usr/bin/python3
"""Makes the audio files the property-window tests read: one short tone per kind with the tags and
pictures the tests expect. Usage: make_property_fixtures.py OUTDIR"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.asf import ASF, ASFByteArrayAttribute
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, COMM, ID3, TIT2, TPE1
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggvorbis import OggVorbis


def png(width, height, rgb=(200, 40, 40), header_only=False):
    row = b"\x00" + bytes(rgb) * (1 if header_only else width)
    raw = row * (1 if header_only else height)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def tone(path, *codec):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                    "-ar", "44100", *codec, path], check=True)


def main(out):
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    wide, square, tiny = png(400, 100), png(100, 100), png(4, 4)

    tone(p("tone.mp3"), "-c:a", "libmp3lame", "-b:a", "128k")
    tags = ID3()
    tags.add(TIT2(encoding=3, text="Title"))
    tags.add(TPE1(encoding=3, text="Artist"))
    tags.add(COMM(encoding=3, lang="eng", desc="x", text="a comment"))
    tags.add(APIC(encoding=3, mime="image/png", type=3, desc="Front", data=wide))
    tags.add(APIC(encoding=3, mime="image/png", type=4, desc="Back", data=square))
    tags.save(p("tone.mp3"), v1=2, v2_version=3)

    tone(p("tone.flac"), "-c:a", "flac")
    flac = FLAC(p("tone.flac"))
    flac["TITLE"] = "Flac title"
    flac["ARTIST"] = "Flac artist"
    for kind, desc, data, (w, h) in ((3, "One", wide, (400, 100)), (200, "Two", square, (100, 100))):
        pic = Picture()
        pic.type, pic.mime, pic.desc, pic.data, pic.width, pic.height, pic.depth = kind, "image/png", desc, data, w, h, 24
        flac.add_picture(pic)
    flac.save()
    # An ID3v2 tag in front with a picture of its own, which the dialog must not list.
    id3 = ID3()
    id3.add(APIC(encoding=3, mime="image/png", type=3, desc="Id3 picture", data=square))
    with open(p("tone.flac"), "rb") as f:
        body = f.read()
    with open(p("tone.flac"), "wb") as f:
        f.write(body)
    id3.save(p("tone.flac"), v2_version=3)

    tone(p("tone.ogg"), "-c:a", "libvorbis")
    ogg = OggVorbis(p("tone.ogg"))
    ogg["TITLE"] = "Ogg title"
    ogg.save()

    tone(p("tone.m4a"), "-c:a", "aac", "-b:a", "128k")
    m4a = MP4(p("tone.m4a"))
    m4a["\xa9nam"] = "M4a title"
    m4a["covr"] = [MP4Cover(square, imageformat=MP4Cover.FORMAT_PNG)]
    m4a.save()

    tone(p("tone.wma"), "-c:a", "wmav2", "-b:a", "128k")
    wma = ASF(p("tone.wma"))
    wma["Title"] = "Wma title"
    desc = "Wma cover".encode("utf-16-le") + b"\x00\x00"
    mime = "image/png".encode("utf-16-le") + b"\x00\x00"
    wma["WM/Picture"] = [ASFByteArrayAttribute(struct.pack("<BI", 3, len(square)) + mime + desc + square)]
    wma.save()

    tone(p("tone.wav"), "-c:a", "pcm_s16le", "-metadata", "title=Wav title", "-metadata", "artist=Wav artist")

    tone(p("tone.wv"), "-c:a", "wavpack")
    ape = APEv2()
    ape["Title"] = "Wv title"
    ape["Cover Art (Front)"] = APEValue(b"front.png\x00" + wide, BINARY)
    ape.save(p("tone.wv"))

    tone(p("source.wav"), "-c:a", "pcm_s16le")
    subprocess.run(["mpcenc", "--silent", "--overwrite", p("source.wav"), p("tone.mpc")], check=True)
    os.remove(p("source.wav"))
    ape = APEv2()
    ape["Title"] = "Mpc title"
    ape["Cover Art (Back)"] = APEValue(b"back.png\x00" + square, BINARY)
    ape.save(p("tone.mpc"))

    # Descriptions that make no usable file name: a parent reference, a slash, 300 bytes.
    shutil.copyfile(p("tone.flac"), p("odd-names.flac"))
    odd = FLAC(p("odd-names.flac"))
    odd.clear_pictures()
    for desc in ("..", "a/b", "\u00e9" * 150):
        pic = Picture()
        pic.type, pic.mime, pic.desc, pic.data = 3, "image/png", desc, square
        odd.add_picture(pic)
    odd.save()

    tone(p("tone.aac"), "-c:a", "aac", "-b:a", "128k", "-f", "adts")

    with open(p("tiny.png"), "wb") as f:
        f.write(tiny)
    with open(p("wide.png"), "wb") as f:
        f.write(wide)
    with open(p("square.png"), "wb") as f:
        f.write(square)
    # A well-formed header that claims 60000 x 60000 pixels with almost no data behind it.
    with open(p("huge.png"), "wb") as f:
        f.write(png(60000, 60000, header_only=True))


if __name__ == "__main__":
    main(sys.argv[1])
