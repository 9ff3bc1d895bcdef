#include <shell/facilities/autostart.h>

#include <shell/app_handle.h>
#include <shell/facilities/call_args.h>
#include <shell/facilities/desktop_entry.h>

#include <fmt/format.h>
#include <fstream>
#include <sstream>

namespace shell::facilities {

namespace {

class AutostartFacility final : public Plugin {
public:
    explicit AutostartFacility(AutostartOptions options)
        : m_options(std::move(options))
    {
    }

    std::string_view name() const override { return "autostart"; }

    quorel::Result<void> initialize(AppHandle& app) override
    {
        m_product = app.context().identity.product_name;
        if (m_product.empty())
            m_product = "Quorel";
        if (m_options.folder.empty())
            m_options.folder = user_config_dir() / "autostart";
        if (m_options.program.empty()) {
            std::error_code ec;
            m_options.program = std::filesystem::read_symlink("/proc/self/exe", ec);
        }
        return {};
    }

    void handle(Invocation call) override
    {
        if (call.command == "enable")
            answer(call.responder, enable());
        else if (call.command == "disable")
            answer(call.responder, disable());
        else if (call.command == "is_enabled")
            call.responder.resolve(is_enabled());
        else
            reject_unsupported(call);
    }

private:
    std::filesystem::path entry() const { return m_options.folder / (m_product + ".desktop"); }

    quorel::Result<void> enable()
    {
        if (m_options.program.empty())
            return quorel::make_error("failed to enable start at login: the program's file is unknown");
        // Both values come from outside the entry's format (an install path may hold a line
        // feed): each is written as one escaped value, or the entry is not written at all.
        auto name = desktop_string_value(m_product);
        if (!name)
            return quorel::make_error(fmt::format("failed to enable start at login: the product name cannot be written in a desktop entry ({})", name.error().message));
        auto exec = desktop_exec_argument(m_options.program.string());
        if (!exec)
            return quorel::make_error(fmt::format("failed to enable start at login: the program's path cannot be written in a desktop entry ({})", exec.error().message));
        auto content = fmt::format("[Desktop Entry]\nType=Application\nVersion=1.0\nName={}\nExec={}\nTerminal=false\nStartupNotify=false\n"
                                   "X-GNOME-Autostart-enabled=true\n",
            *name, *exec);
        return write_file_atomically(entry(), content);
    }

    quorel::Result<void> disable()
    {
        std::error_code ec;
        std::filesystem::remove(entry(), ec);
        if (ec)
            return quorel::make_error(fmt::format("failed to disable start at login: {}", ec.message()));
        return {};
    }

    bool is_enabled() const
    {
        std::ifstream in(entry());
        if (!in)
            return false;
        std::stringstream text;
        text << in.rdbuf();
        // An entry the desktop was told to skip is not enabled.
        for (std::string line; std::getline(text, line);)
            if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
                return false;
        return true;
    }

    AutostartOptions m_options;
    std::string m_product;
};

} // namespace

std::unique_ptr<Plugin> autostart_facility(AutostartOptions options) { return std::make_unique<AutostartFacility>(std::move(options)); }

} // namespace shell::facilities
