/*
 * Connects the controls of a sample view to their reactions. Fields hands the references to a
 * visitor by name, Start adds listeners to those that are set, and the listeners report through
 * Show. Any reference may be null, in which case its listener is left out.
 */
#include "engine/driver/sample_actions.h"

#include <fmt/format.h>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/view/component_registry.h"

namespace engine {

void SampleActions::Register() { ComponentRegistry::Register<SampleActions>("SampleActions"); }

void SampleActions::Fields(FieldVisitor& v) {
  v.Field("okButton", okButton_);
  v.Field("coverButton", coverButton_);
  v.Field("cover", cover_);
  v.Field("status", status_);
  v.Field("agree", agree_);
  v.Field("volume", volume_);
  v.Field("name", name_);
}

void SampleActions::Show(std::string status) {
  // Logged before the text is moved away below, and even when there is no status text.
  Log::Info("sample: {}", status);
  if (status_) status_->SetText(std::move(status));
}

void SampleActions::Start() {
  if (okButton_) okButton_->onClick().AddListener([this] { Show(fmt::format("clicks: {}", ++clicks_)); });
  // Both are needed, because the listener uses cover_ without checking it again.
  if (coverButton_ && cover_) coverButton_->onClick().AddListener([this] { cover_->SetActive(true); });
  if (cover_) {
    // The cover closes itself through a Button on its own object, if it has one.
    if (auto* b = cover_->GetComponent<Button>()) b->onClick().AddListener([this] { cover_->SetActive(false); });
  }
  if (agree_) agree_->onValueChanged().AddListener([this](bool on) { Show(on ? "agree: on" : "agree: off"); });
  if (volume_) volume_->onValueChanged().AddListener([this](float v) { Show(fmt::format("volume: {:.2f}", v)); });
  if (name_) name_->onEndEdit().AddListener([this](const std::string& t) { Show("name: " + t); });
}

}  // namespace engine
