#pragma once

#include <string>

#include "engine/input/event_handlers.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/selectable.h"

namespace engine {

class Text;
class Graphic;

// A one-line text box. A press selects it; typed text and Backspace edit the end of the
// text while it is selected; Return or losing the selection ends the edit.
class InputField : public Selectable,
                   public PointerDownHandler,
                   public SelectHandler,
                   public DeselectHandler,
                   public TextInputHandler {
 public:
  enum class ContentType { Standard = 0, Password = 1, IntegerNumber = 2 };

  const std::string& text() const { return text_; }
  // Tells onValueChanged when it changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  // 0: no limit; counted in characters, not bytes.
  int characterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit) { characterLimit_ = limit; }
  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType type);
  Text* textComponent() const { return textComponent_; }
  void SetTextComponent(Text* text);
  Graphic* placeholder() const { return placeholder_; }
  void SetPlaceholder(Graphic* g);
  bool isFocused() const { return focused_; }

  ListenerList<const std::string&>& onValueChanged() { return onValueChanged_; }
  ListenerList<const std::string&>& onEndEdit() { return onEndEdit_; }

  void OnPointerDown(PointerEventData& data) override;
  void OnSelect(BaseEventData& data) override;
  void OnDeselect(BaseEventData& data) override;
  void OnTextInput(const std::string& text) override;
  void OnKey(KeyCode key) override;
  void Fields(FieldVisitor& v) override;
  void OnFieldsRead() override { Show(); }

 protected:
  void Awake() override;

 private:
  void Show();
  std::string Filter(const std::string& typed) const;

  std::string text_;
  int characterLimit_ = 0;
  ContentType contentType_ = ContentType::Standard;
  Text* textComponent_ = nullptr;
  Graphic* placeholder_ = nullptr;
  bool focused_ = false;
  ListenerList<const std::string&> onValueChanged_;
  ListenerList<const std::string&> onEndEdit_;
};

}  // namespace engine
