#include <src/platform/linux/installed_apps.h>

#include <support/fake_app_handle.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using quorel_lib::platform::linux::get_installed_apps;

// Points HOME and the XDG variables at a test folder; puts the old values back afterwards.
class InstalledApps : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto const* name : { "HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS" }) {
            char const* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        root = quorel::testing::make_test_dir("installed-apps");
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("XDG_DATA_DIRS", ((root / "usr/local/share").string() + ":" + (root / "usr/share").string()).c_str(), 1);
    }
    void TearDown() override
    {
        for (auto const& [name, value] : saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    void entry(fs::path const& folder, std::string const& file, std::string const& body)
    {
        fs::create_directories(folder);
        std::ofstream(folder / file) << body;
    }
    static std::string app(std::string const& name, std::string const& extra = "")
    {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=Anders\nExec=true\n" + extra;
    }

    fs::path user() { return root / "home/.local/share/applications"; }
    fs::path system() { return root / "usr/share/applications"; }

    fs::path root;
    std::vector<std::pair<char const*, std::optional<std::string>>> saved;
};

TEST_F(InstalledApps, NamesOfVisibleApplicationsSortedByBytesOnce)
{
    entry(system(), "org.gnome.gedit.desktop", app("Text Editor"));
    entry(user(), "notes.desktop", app("Notes"));
    entry(system(), "other-notes.desktop", app("Notes"));
    entry(system(), "lower.desktop", app("notes"));
    entry(system(), "escaped.desktop", app(R"(My\sTool)"));
    entry(system(), "unicode.desktop", app("Éditeur"));
    entry(system(), "broken-utf8.desktop", app("Caf\xE9"));
    entry(system(), "hidden.desktop", app("Hidden", "Hidden=true\n"));
    entry(system(), "nodisplay.desktop", app("Handler", "NoDisplay=true\n"));
    entry(system(), "link.desktop", "[Desktop Entry]\nType=Link\nName=A Link\nURL=https://example.org\n");
    entry(system(), "backup.desktop.bak", app("Backup"));
    entry(system() / "kde", "nested.desktop", app("Nested"));
    entry(system(), "no-name.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
    fs::create_directories(system() / "folder.desktop");

    EXPECT_EQ(get_installed_apps(),
        (std::vector<std::string> { "Caf\xEF\xBF\xBD", "My Tool", "Notes", "Text Editor", "notes", "\xC3\x89" "diteur" }));
}

TEST_F(InstalledApps, EarlierFoldersHideEntriesOfTheSameFileName)
{
    entry(system(), "firefox.desktop", app("Firefox"));
    entry(user(), "firefox.desktop", app("Firefox", "Hidden=true\n"));
    entry(root / "usr/local/share/applications", "gimp.desktop", app("GIMP (local)"));
    entry(system(), "gimp.desktop", app("GIMP"));
    EXPECT_EQ(get_installed_apps(), (std::vector<std::string> { "GIMP (local)" }));
}

TEST_F(InstalledApps, FolderChoice)
{
    entry(user(), "a.desktop", app("User App"));
    entry(root / "elsewhere/applications", "b.desktop", app("Data Home App"));
    entry(system(), "c.desktop", app("System App"));

    ::setenv("XDG_DATA_HOME", (root / "elsewhere").c_str(), 1);
    EXPECT_EQ(get_installed_apps(), (std::vector<std::string> { "Data Home App", "System App" }));

    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(get_installed_apps(), (std::vector<std::string> { "System App" }));

    ::setenv("XDG_DATA_DIRS", (root / "missing").c_str(), 1);
    EXPECT_TRUE(get_installed_apps().empty());
}

} // namespace
