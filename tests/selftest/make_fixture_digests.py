#!/usr/bin/env python3
"""Prints the byte counts and SHA-1s that fixtures_test.cpp expects of the
sample settings.json and of the release answer for 0.5.0 and 0.6.0 (hosts
api.github.com and github.com, the build's defaults).

The texts are built here line by line, as the self-test expects them, not by
the launcher's code, so the test compares that code against an independent
truth. Run: python3 make_fixture_digests.py
"""
import hashlib

API = "api.github.com"
WEB = "github.com"


def settings_text():
    lines = [
        (0, '{'),
        (2, '"schema": 1,'),
        (2, '"disc": { "path": "/games/game.cue", "sha1": "0123456789abcdef0123456789abcdef01234567" },'),
        (2, '"video": { "window": true, "scale": 4, "fullscreen": true, "refresh": 60, "renderer": "gpu", '
            '"internal_scale": 3 },'),
        (2, '"audio": { "mute": true },'),
        (2, '"memcard1": "cards/card1.mcd",'),
        (2, '"memcard2": null,'),
        (2, '"watchdog": 0,'),
        (2, '"input": {'),
        (4, '"keyboard": { "cross": "X", "start": ["Return", "Keypad Enter"] },'),
        (4, '"gamepad":  { "cross": "south", "up": ["dpup", "lefty-"] },'),
        (4, '"hotkeys":  { "pause": "P", "fullscreen": "F11" }'),
        (2, '},'),
        (2, '"mods": {'),
        (4, '"fast_forward":   { "enabled": true, "hold": [["pad:guide", "pad:south"], "Tab"] },'),
        (4, '"skip_dialogues": { "enabled": false, "toggle": "F2", "fast_forward_waits": false }'),
        (2, '},'),
        (2, '"launcher": { "last_dir": "/games" },'),
        (2, '"future": [1, 2.5, "x\\ny", null, {}]'),
        (0, '}'),
    ]
    assert len(lines) == 20
    return "".join(" " * n + text + "\n" for n, text in lines)


def q(text):
    return '"' + text + '"'


def release_text(version):
    tag = "v" + version
    api = "https://" + API + "/repos/owner/game"
    download = "https://" + WEB + "/owner/game/releases/download/" + tag + "/"
    absent = object()
    # name, label, content_type, state, size, digest, download_count
    assets = [
        ("wqx-" + version + "-windows-x86_64-symbols.zip", q(""), q("application/zip"), q("uploaded"), 8473285,
         q("sha256:a7ab8023f1a998c1b614cd8139682d1c9fd2780cc7b423d1c4d1c2720108f1d1"), 3),
        ("wqx-" + version + "-windows-x86_64.zip", q(""), q("application/zip"), q("uploaded"), 4740723,
         q("sha256:19C3513FAE8A2CC9B6CA605AD379539604BD8E6D63A27116BF9AFB36F6A78F57"), 12),
        ("wqx-" + version + "-x86_64.AppImage", "null", q("application/octet-stream"), q("uploaded"), 5814776,
         q("sha256:d73d2474cb751190a162326d4666a60aa1f0078aa65ebf8e39c8b52cc0f886a5"), 9),
        ("wqx-" + version + "-x86_64.debug", absent, absent, absent, 11524568, "null", absent),
        ("SHA256SUMS", absent, absent, absent, 187,
         q("sha256:574111971c6bc5ce1948ccd24d4aeb673faf399cd585d2af98de9bef04a7f358"), absent),
    ]
    keys = ["label", "content_type", "state", "size", "digest", "download_count"]
    asset_blocks = []
    for name, *values in assets:
        members = [("name", q(name))]
        members += [(k, str(v)) for k, v in zip(keys, values) if v is not absent]
        members.append(("browser_download_url", q(download + name)))
        body = ",\n".join("      " + q(k) + ": " + v for k, v in members)
        asset_blocks.append("    {\n" + body + "\n    }")
    lines_of_body = ["## What changed", "", "- The launcher checks for updates \u2014 at start.",
                     "- \U0001F3AE A pad fix."]
    body = "".join(line + "\\r\\n" for line in lines_of_body)
    members = [
        ("url", q(api + "/releases/1000")),
        ("assets_url", q(api + "/releases/1000/assets")),
        ("html_url", q("https://" + WEB + "/owner/game/releases/tag/" + tag)),
        ("id", "1000"),
        ("author", '{ "login": "owner", "id": 1, "type": "User", "site_admin": false }'),
        ("tag_name", q(tag)),
        ("target_commitish", q("main")),
        ("name", q("game " + tag)),
        ("draft", "false"),
        ("immutable", "false"),
        ("prerelease", "false"),
        ("created_at", q("2026-10-20T12:00:00Z")),
        ("published_at", q("2026-10-20T12:30:00Z")),
        ("assets", "[\n" + ",\n".join(asset_blocks) + "\n  ]"),
        ("tarball_url", q(api + "/tarball/" + tag)),
        ("zipball_url", q(api + "/zipball/" + tag)),
        ("body", q(body)),
        ("mentions_count", "0"),
    ]
    return "{\n" + ",\n".join("  " + q(k) + ": " + v for k, v in members) + "\n}\n"


def show(label, text):
    data = text.encode("utf-8")
    print(f"{label}: {len(data)} bytes, sha1 {hashlib.sha1(data).hexdigest()}")


if __name__ == "__main__":
    show("sample settings.json", settings_text())
    show("release answer 0.5.0", release_text("0.5.0"))
    show("release answer 0.6.0", release_text("0.6.0"))
