#!/usr/bin/python3
"""Makes the tag-reading benchmark's corpus: files like those of a user's library, encoded by the
real encoders and tagged by mutagen. Each file gets its own tag values, so that no reader can
answer from a cache.

    make_facade_corpus.py FOLDER

The corpus is made once; FOLDER/corpus.done marks a finished one (an interrupted run starts over).
"""

import os
import shutil
import subprocess
import sys

from mutagen.apev2 import APEv2
from mutagen.asf import ASF
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggvorbis import OggVorbis

# Files of each kind; the first four make the 2,000 files most libraries are made of.
COUNTS = {"mp3": 500, "flac": 500, "ogg": 500, "m4a": 500, "wma": 200, "wv": 200, "mpc": 200}
# Sources of different lengths, rates and channel counts: (seconds, rate, channels).
SOURCES = [(3, 44100, 2), (4, 44100, 2), (5, 48000, 2), (6, 44100, 1), (7, 44100, 2), (9, 48000, 2)]


def run(*args):
    # Encoders chat on stderr even when all is well; a failure still stops the run.
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_sources(work):
    wavs = []
    for i, (seconds, rate, channels) in enumerate(SOURCES):
        wav = os.path.join(work, "src%d.wav" % i)
        layout = "stereo" if channels == 2 else "mono"
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "sine=frequency=%d:duration=%d:sample_rate=%d" % (220 + 110 * i, seconds, rate),
            "-f", "lavfi", "-i", "anoisesrc=duration=%d:sample_rate=%d:color=pink:amplitude=0.05" % (seconds, rate),
            "-filter_complex", "amix=inputs=2,aformat=sample_fmts=s16:channel_layouts=" + layout, wav)
        wavs.append(wav)
    return wavs


def encode(kind, wav, target, variant):
    if kind == "mp3":
        # Half VBR, half CBR, as libraries hold both.
        run("lame", "--quiet", *(["-V2"] if variant % 2 == 0 else ["-b", "192"]), wav, target)
    elif kind == "flac":
        run("flac", "-s", "-f", "-o", target, wav)
    elif kind == "ogg":
        run("oggenc", "-Q", "-q", "4", "-o", target, wav)
    elif kind == "m4a":
        run("ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "160k", "-map_metadata", "-1", target)
    elif kind == "wma":
        run("ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "wmav2", "-b:a", "128k", "-map_metadata", "-1", target)
    elif kind == "wv":
        run("wavpack", "-q", "-y", wav, "-o", target)
    elif kind == "mpc":
        run("mpcenc", "--silent", "--overwrite", wav, target)


def make_cover(work):
    cover = os.path.join(work, "cover.jpg")
    # Noise keeps the JPEG near the 30 KB of a typical embedded cover.
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "cellauto=s=220x220:rule=110", "-frames:v", "1",
        "-q:v", "6", cover)
    with open(cover, "rb") as f:
        return f.read()


def values(kind, n):
    # Every other file has text outside Latin-1 (written as UTF-16 in ID3v2).
    wide = n % 2 == 1
    title = ("Títel %d – Ünïcödé ★" if wide else "Titel %d Café") % n
    artist = ("Artist %d Ørsted ♫" if wide else "Artist %d Señor") % (n % 37)
    album = "Album %d (%s)" % (n % 101, kind)
    return title, artist, album, n % 20 + 1, 1960 + n % 60, wide


def tag(kind, path, n, cover):
    title, artist, album, track, year, wide = values(kind, n)
    if kind == "mp3":
        tags = ID3()
        encoding = 1 if wide else 0
        for frame in (TIT2(encoding=encoding, text=title), TPE1(encoding=encoding, text=artist),
                      TALB(encoding=encoding, text=album), TRCK(encoding=encoding, text="%d/20" % track),
                      TCON(encoding=encoding, text="Rock"), TDRC(encoding=encoding, text=str(year)),
                      COMM(encoding=encoding, lang="eng", desc="", text="comment %d" % n)):
            tags.add(frame)
        if n % 4 == 0:
            tags.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=cover))
        tags.save(path, v2_version=3 if (n // 2) % 2 == 0 else 4)
    elif kind == "flac":
        f = FLAC(path)
        f.update({"TITLE": title, "ARTIST": artist, "ALBUM": album, "TRACKNUMBER": str(track),
                  "DATE": str(year), "GENRE": "Rock"})
        picture = Picture()
        picture.type, picture.mime, picture.width, picture.height, picture.depth = 3, "image/jpeg", 220, 220, 24
        picture.data = cover
        f.add_picture(picture)
        f.save()
    elif kind == "ogg":
        f = OggVorbis(path)
        f.update({"TITLE": title, "ARTIST": artist, "ALBUM": album, "TRACKNUMBER": str(track),
                  "DATE": str(year), "GENRE": "Rock"})
        f.save()
    elif kind == "m4a":
        f = MP4(path)
        f["\xa9nam"], f["\xa9ART"], f["\xa9alb"] = title, artist, album
        f["trkn"] = [(track, 20)]
        f["\xa9day"], f["\xa9gen"] = str(year), "Rock"
        f["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
        f.save()
    elif kind == "wma":
        f = ASF(path)
        f["Title"], f["Author"], f["WM/AlbumTitle"] = title, artist, album
        f["WM/TrackNumber"], f["WM/Year"], f["WM/Genre"] = str(track), str(year), "Rock"
        f.save()
    else:
        f = APEv2()
        f["Title"], f["Artist"], f["Album"] = title, artist, album
        f["Track"], f["Year"], f["Genre"] = "%d/20" % track, str(year), "Rock"
        f.save(path)


def main():
    folder = sys.argv[1]
    done = os.path.join(folder, "corpus.done")
    if os.path.exists(done):
        return
    work = os.path.join(folder, "sources")
    os.makedirs(work, exist_ok=True)
    wavs = make_sources(work)
    cover = make_cover(work)
    for kind, count in COUNTS.items():
        encoded = []
        for i, wav in enumerate(wavs):
            target = os.path.join(work, "src%d.%s" % (i, kind))
            encode(kind, wav, target, i)
            encoded.append(target)
        for n in range(count):
            path = os.path.join(folder, "%s%04d.%s" % (kind, n, kind))
            shutil.copyfile(encoded[n % len(encoded)], path)
            tag(kind, path, n, cover)
    open(done, "w").close()


if __name__ == "__main__":
    main()
