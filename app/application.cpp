/*
 * Wires the program together from the CAD state, a settings store opened at the state's settings
 * path, the main form over both, and the target CAD dialog, whose caption callback writes into the
 * form. Construction creates the form, attaches the dialog and registers each command button.
 * Close destroys the form only once.
 */
#include "app/application.h"

#include "app/command_buttons.h"
#include "app/support.h"

namespace trivane::app {

namespace {

std::unique_ptr<SettingsStore> OpenSettings(const ApplicationOptions& options,
                                            const std::filesystem::path& path) {
  // A supplied factory replaces the INI file store.
  if (options.openSettings)
    return options.openSettings(path);
  return std::make_unique<IniFileStore>(path);
}

}  // namespace

Application::Application(cad::Platform& platform, std::filesystem::path programFile,
                         ApplicationOptions options)
    : state_(platform, std::move(programFile)),
      settings_(OpenSettings(options, state_.SettingsPath())),
      form_(state_, *settings_, options.screen),
      dialog_(state_.link, state_.TargetCadListPath(),
              [this](std::string caption) { form_.SetCaption(std::move(caption)); }) {
  form_.FormCreate();
  form_.SetTargetCadForm(&dialog_);
  for (const CommandButton& button : CommandButtons())
    form_.RegisterCommand(button.control, button.run);
}

Application::~Application() {
  Close();
}

void Application::Close() {
  if (closed_)
    return;
  // The flag is set before destroying the form, so a later Close, including the one from the
  // destructor, returns at once.
  closed_ = true;
  RunGuarded(state_.platform(), [&] { form_.FormDestroy(); });
}

}  // namespace trivane::app
