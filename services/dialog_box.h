// The one pop-up of the game: a heading, an optional picture, an instruction, an optional bottom line
// and one or two buttons. The ads manager makes it from a template and fills it; a button press looks
// the pop-up's name (its object's name) up in a fixed table, then the dialog destroys itself.
#pragma once

#include <string>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"

class DialogBox : public engine::Component {
public:
    engine::Ref<ui::Text> headingText;
    engine::Ref<ui::Text> instructionText;
    engine::Ref<ui::Image> displayImage;
    engine::Ref<ui::Button> positiveButton; // its child text shows the caption
    engine::Ref<ui::Button> negativeButton;
    engine::Ref<ui::Text> bottomLineText;
    bool autoDestroy = false; // closes itself 2 s after it starts
    bool hasBottomLine = false;

    void awake() override;
    void start() override;

    // Two buttons, instruction shown; the bottom line shown when hasBottomLine.
    void SetPopUpDetails(std::string popUpName, std::string heading, std::string positiveButtonText,
                         std::string negativeButtonText, std::string instruction, engine::AssetRef image,
                         std::string bottomLine);
    // One centred button with an instruction.
    void SetPopUpDetails(std::string popUpName, std::string heading, std::string positiveButtonText,
                         std::string instruction, engine::AssetRef image);
    // One centred button, no instruction.
    void SetPopUpDetails(std::string popUpName, std::string heading, std::string positiveButtonText,
                         engine::AssetRef image);

    void PositiveButtonCallBack();
    void NegativeButtonCallBack();

private:
    void begin(const std::string& popUpName, const std::string& heading, const engine::AssetRef& image);
    void oneButton(const std::string& positiveButtonText);
    void close();
};

void registerDialogBox();
