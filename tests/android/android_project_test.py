#!/usr/bin/env python3
"""What can be checked of the Android project without the Android SDK: the manifest and the Gradle files hold
what the phone build needs, the native build compiles every source folder of the game, and the assets the app
packs are the ones the game reads (the program is run on them).

Usage: android_project_test.py REPO_ROOT TIDYZOO_BINARY
"""
import os
import re
import subprocess
import sys
import tempfile
import shutil
import unittest
import xml.etree.ElementTree as ElementTree

ROOT = os.path.realpath(sys.argv[1]) if len(sys.argv) > 1 else ""
PROGRAM = sys.argv[2] if len(sys.argv) > 2 else ""
ANDROID = os.path.join(ROOT, "android")
APP = os.path.join(ANDROID, "app")
NS = "{http://schemas.android.com/apk/res/android}"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def gradle_values(text, key):
    """The quoted values of `key 'a', "b"` lines (Groovy's call syntax, as the build files use)."""
    values = []
    for line in re.findall(r"^\s*" + re.escape(key) + r"\b(.*)$", text, re.M):
        values.append(re.findall(r"['\"]([^'\"]*)['\"]", line))
    return values


class Manifest(unittest.TestCase):
    def setUp(self):
        self.root = ElementTree.parse(os.path.join(APP, "src/main/AndroidManifest.xml")).getroot()
        self.activities = self.root.findall("application/activity")

    def test_requires_opengl_es_3(self):
        versions = [int(f.get(NS + "glEsVersion"), 16) for f in self.root.findall("uses-feature")
                    if f.get(NS + "glEsVersion") and f.get(NS + "required") != "false"]
        self.assertEqual(versions, [0x00030000])

    def test_one_upright_launcher_activity_that_is_sdls(self):
        self.assertEqual(len(self.activities), 1)
        activity = self.activities[0]
        self.assertEqual(activity.get(NS + "screenOrientation"), "portrait")
        self.assertEqual(activity.get(NS + "exported"), "true")
        filters = [(a.get(NS + "name"), c.get(NS + "name")) for f in activity.findall("intent-filter")
                   for a in f.findall("action") for c in f.findall("category")]
        self.assertIn(("android.intent.action.MAIN", "android.intent.category.LAUNCHER"), filters)
        name = activity.get(NS + "name")
        source = os.path.join(APP, "src/main/java", name.replace(".", "/") + ".java")
        self.assertTrue(os.path.isfile(source), source)
        java = read(source)
        self.assertRegex(java, r"import org\.libsdl\.app\.SDLActivity;")
        self.assertRegex(java, r"class " + name.split(".")[-1] + r" extends SDLActivity\b")
        # SDL runs SDL_main of the last library it loads: the native build's game library.
        libraries = re.search(r"getLibraries\(\)\s*\{[^}]*\{([^}]*)\}", java).group(1)
        last = re.findall(r'"([^"]+)"', libraries)[-1]
        self.assertRegex(read(os.path.join(APP, "jni/CMakeLists.txt")), r"add_library\(" + last + r" SHARED")


class Gradle(unittest.TestCase):
    def setUp(self):
        self.app = read(os.path.join(APP, "build.gradle"))

    def test_the_app_module_and_the_android_plugin(self):
        self.assertIn([":app"], gradle_values(read(os.path.join(ANDROID, "settings.gradle")), "include"))
        plugin = re.search(r"id 'com\.android\.application' version '(\d+)\.", read(os.path.join(ANDROID, "build.gradle")))
        self.assertEqual(plugin.group(1), "8")
        self.assertTrue(os.path.isfile(os.path.join(ANDROID, "gradle.properties")))

    def test_application_id_sdk_levels_and_arm64_only(self):
        self.assertEqual(gradle_values(self.app, "applicationId"), [["org.tidyzoo.game"]])
        activity = ElementTree.parse(os.path.join(APP, "src/main/AndroidManifest.xml")).getroot().find(
            "application/activity").get(NS + "name")
        self.assertEqual(gradle_values(self.app, "namespace"), [[activity.rsplit(".", 1)[0]]])
        self.assertEqual(int(re.search(r"^\s*compileSdk (\d+)", self.app, re.M).group(1)), 34)
        self.assertGreaterEqual(int(re.search(r"^\s*minSdk (\d+)", self.app, re.M).group(1)), 24)
        filters = gradle_values(self.app, "abiFilters")
        self.assertGreaterEqual(len(filters), 1)
        self.assertTrue(all(f == ["arm64-v8a"] for f in filters), filters)

    def test_the_native_build_compiles_every_source_folder(self):
        path = gradle_values(self.app, "path")
        self.assertEqual(len(path), 1)
        cmake = read(os.path.join(APP, path[0][0]))
        folders = {os.path.relpath(d, ROOT) for d, _, files in os.walk(os.path.join(ROOT, "src"))
                   if any(f.endswith(".cpp") for f in files)}
        globbed = set(re.findall(r"\$\{TIDYZOO_ROOT\}/(src/[\w/*]+?)/\*\.cpp", cmake))
        for folder in sorted(folders):
            parent = os.path.dirname(folder)
            self.assertTrue(folder in globbed or parent + "/*" in globbed, folder + " is not built for Android")


class Assets(unittest.TestCase):
    def setUp(self):
        app = read(os.path.join(APP, "build.gradle"))
        dirs = re.search(r"assets\.srcDirs = \[([^\]]*)\]", app).group(1)
        third_party = os.path.join(ANDROID, "third_party")
        self.dirs = [os.path.normpath(os.path.join(APP, d.replace("${thirdParty}", third_party)))
                     for d in re.findall(r"['\"]([^'\"]+)['\"]", dirs)]

    def test_the_font_the_phone_reads_is_the_one_fetched_into_the_packed_assets(self):
        overlay = read(os.path.join(ROOT, "src/platform/render/ui_overlay.cpp"))
        phone = re.search(r"#if defined\(__ANDROID__\)\s*constexpr const char\* kFontFile = \"([^\"]+)\"", overlay)
        fetched = re.findall(r'cp "[^"]+" "\$third_party/assets/([^"]+)"', read(os.path.join(ANDROID, "fetch-third-party")))
        self.assertEqual(fetched, [phone.group(1)])
        self.assertIn(os.path.join(ANDROID, "third_party/assets"), self.dirs)

    def test_the_program_runs_on_the_packed_assets_alone(self):
        """The APK's assets folder is the union of the source folders; the scenes are its scenes/ folder. The
        program checks every scene it can show before it starts, and plays the splash into the level."""
        with tempfile.TemporaryDirectory() as scratch:
            packed = os.path.join(scratch, "apk-assets")
            os.makedirs(packed)
            for folder in self.dirs:
                if os.path.isdir(folder):  # the fetched font is not here: no network on this machine
                    shutil.copytree(folder, packed, dirs_exist_ok=True)
            self.assertIn(os.path.join(ROOT, "assets"), self.dirs)
            env = dict(os.environ, TIDYZOO_ASSETS=packed)
            run = subprocess.run([PROGRAM, "--headless", "--seconds", "8", "--seed", "1", "--data-dir",
                                  os.path.join(scratch, "data")], env=env, capture_output=True, text=True,
                                 timeout=300)
            self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
