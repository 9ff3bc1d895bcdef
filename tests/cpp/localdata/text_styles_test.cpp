#include <src/commands/text_styles/logic.h>
#include <support/fake_app_handle.h>

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace styles = quorel_lib::commands::text_styles::logic;
using quorel::testing::FakeAppHandle;

namespace {

nlohmann::ordered_json read_file(std::filesystem::path const& path)
{
    std::ifstream in(path);
    return nlohmann::ordered_json::parse(in);
}

} // namespace

TEST(TextStyles, EachCommandSavesAnnouncesAndAnswers)
{
    auto root = quorel::testing::make_test_dir("styles");
    FakeAppHandle app(root);
    auto file = root / "data" / "styles.json";

    struct Case {
        char const* name;
        std::function<quorel::Result<bool>()> run;
        std::function<void(nlohmann::ordered_json const&)> check_file;
        bool result;
        std::size_t events;
    };
    std::string created_id;
    Case const cases[] = {
        { "delete_all without a file", [&] { return styles::delete_all_text_styles(app); },
            [](auto const& f) { EXPECT_EQ(f, nlohmann::ordered_json::object()); }, true, 1 },
        { "create", [&] { return styles::create_text_style(app, "Make it formal", "Formal", "#123456"); },
            [&](auto const& f) {
                ASSERT_EQ(f.size(), 1u);
                created_id = f.begin().key();
                EXPECT_TRUE(std::regex_match(created_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
                EXPECT_EQ(f.begin().value().dump(), nlohmann::ordered_json({ { "color", "#123456" }, { "id", created_id }, { "name", "Formal" }, { "prompt", "Make it formal" } }).dump());
            }, true, 1 },
        { "create with the same name", [&] { return styles::create_text_style(app, "", "Formal", ""); },
            [&](auto const& f) { EXPECT_EQ(f.size(), 2u); }, true, 1 },
        { "update an id never stored", [&] { return styles::update_text_style(app, "custom", "p", "n", "c"); },
            [](auto const& f) { EXPECT_EQ(f["custom"]["prompt"], "p"); }, true, 1 },
        { "update", [&] { return styles::update_text_style(app, created_id, "Casual", "Casual", ""); },
            [&](auto const& f) { EXPECT_EQ(f[created_id]["name"], "Casual"); EXPECT_EQ(f[created_id]["color"], ""); }, true, 1 },
        { "delete an id never stored", [&] { return styles::delete_text_style(app, "nope"); },
            [](auto const& f) { EXPECT_EQ(f.size(), 3u); }, true, 1 },
        { "delete", [&] { return styles::delete_text_style(app, created_id); },
            [&](auto const& f) { EXPECT_FALSE(f.contains(created_id)); }, true, 1 },
    };
    for (auto const& c : cases) {
        app.clear_events();
        auto result = c.run();
        ASSERT_TRUE(result) << c.name << ": " << result.error().message;
        EXPECT_EQ(*result, c.result) << c.name;
        c.check_file(read_file(file));
        auto events = app.events_named("styles_updated");
        ASSERT_EQ(events.size(), c.events) << c.name;
        EXPECT_TRUE(events.back().payload.is_null());
    }

    auto deleted = styles::get_text_style(app, created_id);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().message, "Style not found");
    auto custom = styles::get_text_style(app, "custom");
    ASSERT_TRUE(custom);
    EXPECT_EQ((*custom)["name"], "n");
    auto all = styles::get_text_styles(app);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);
}

TEST(TextStyles, SaveAndEmitFailures)
{
    auto root = quorel::testing::make_test_dir("styles-fail");
    FakeAppHandle app(root);

    app.fail_emit = true;
    auto unannounced = styles::create_text_style(app, "p", "n", "c");
    ASSERT_TRUE(unannounced);
    EXPECT_FALSE(*unannounced);
    EXPECT_EQ(styles::get_text_styles(app)->size(), 1u);
    app.fail_emit = false;

    std::filesystem::remove(root / "data" / "styles.json");
    std::filesystem::create_directories(root / "data" / "styles.json");
    struct Case {
        char const* prefix;
        quorel::Result<bool> result;
    };
    Case const cases[] = {
        { "Failed to save style: ", styles::create_text_style(app, "p", "n", "c") },
        { "Failed to save updated style: ", styles::update_text_style(app, "i", "p", "n", "c") },
        { "Failed to save after delete: ", styles::delete_text_style(app, "i") },
    };
    for (auto const& c : cases) {
        ASSERT_FALSE(c.result) << c.prefix;
        EXPECT_TRUE(c.result.error().message.starts_with(c.prefix)) << c.result.error().message;
    }
    auto all = styles::delete_all_text_styles(app);
    ASSERT_TRUE(all);
    EXPECT_FALSE(*all);
    EXPECT_TRUE(app.events().empty());
}
