/*
 * Keeps the edited text as UTF-8 and mirrors it into a text component and a placeholder. Typed
 * text passes the focus check, then Filter, then SetText, which stores it, refreshes the display
 * and tells the listeners. Focus comes from a press or a selection; Return and deselection both
 * end the edit and report it.
 */
#include "engine/ui/input_field.h"

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"

namespace engine {

void InputField::Awake() {
  Selectable::Awake();
  Show();
}

void InputField::SetText(std::string text) {
  // A listener that sets the value it was just given stops here instead of looping.
  if (text == text_) return;
  SetTextWithoutNotify(std::move(text));
  onValueChanged_.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string text) {
  auto cps = DecodeUtf8(text);
  // The cut is made on decoded characters, so it never splits a multi-byte one: with a limit of 3,
  // "abcde" is stored as "abc".
  if (characterLimit_ > 0 && cps.size() > static_cast<std::size_t>(characterLimit_)) {
    cps.resize(static_cast<std::size_t>(characterLimit_));
    text.clear();
    for (char32_t c : cps) AppendUtf8(text, c);
  }
  text_ = std::move(text);
  Show();
}

void InputField::SetContentType(ContentType type) {
  contentType_ = type;
  Show();
}

void InputField::SetTextComponent(Text* text) {
  textComponent_ = text;
  Show();
}

void InputField::SetPlaceholder(Graphic* g) {
  placeholder_ = g;
  Show();
}

void InputField::Show() {
  if (textComponent_) {
    if (contentType_ == ContentType::Password) {
      // One star per character, not per byte; text_ itself keeps the real value.
      textComponent_->SetText(std::string(DecodeUtf8(text_).size(), '*'));
    } else {
      textComponent_->SetText(text_);
    }
  }
  if (placeholder_) placeholder_->SetEnabled(text_.empty());
}

std::string InputField::Filter(const std::string& typed) const {
  std::string out;
  for (char32_t c : DecodeUtf8(typed)) {
    if (c < 0x20 || c == 0x7F) continue;
    // A minus passes only as the very first character: "-12-3" typed into an empty field gives
    // "-123".
    if (contentType_ == ContentType::IntegerNumber && !(c >= U'0' && c <= U'9') &&
        !(c == U'-' && text_.empty() && out.empty())) {
      continue;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// A press on a field that is still selected (after Return) takes the focus back.
void InputField::OnPointerDown(PointerEventData&) {
  if (IsInteractable()) focused_ = true;
}

void InputField::OnSelect(BaseEventData&) {
  if (IsInteractable()) focused_ = true;
}

void InputField::OnDeselect(BaseEventData&) {
  // Return has already cleared the focus and reported the end, so a later deselection must not
  // report it twice.
  if (!focused_) return;
  focused_ = false;
  onEndEdit_.Invoke(text_);
}

void InputField::OnTextInput(const std::string& typed) {
  if (!focused_ || !IsInteractable()) return;
  const std::string add = Filter(typed);
  if (!add.empty()) SetText(text_ + add);
}

void InputField::OnKey(KeyCode key) {
  if (!focused_ || !IsInteractable()) return;
  if (key == KeyCode::Backspace && !text_.empty()) {
    // Decoding first removes a whole character, even one of several bytes.
    auto cps = DecodeUtf8(text_);
    cps.pop_back();
    std::string shorter;
    for (char32_t c : cps) AppendUtf8(shorter, c);
    SetText(std::move(shorter));
  } else if (key == KeyCode::Return) {
    focused_ = false;
    onEndEdit_.Invoke(text_);
  }
}

// Fields bypass SetText, so reading them tells no listener; OnFieldsRead refreshes the display
// afterwards.
void InputField::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v.Field("text", text_);
  v.Field("characterLimit", characterLimit_);
  v.Field("contentType", contentType_);
  v.Field("textComponent", textComponent_);
  v.Field("placeholder", placeholder_);
}

}  // namespace engine
