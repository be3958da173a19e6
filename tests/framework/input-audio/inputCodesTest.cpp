/*
 * Checks how input codes are numbered: fixed codes up to 126 for keys and the mouse, then a block
 * of 45 codes for each joystick from 127 on. Tables of cases compare names and virtual key
 * translations with literal numbers, which pins the numbering down. The joystick fixtures fill the
 * inherited joysticks list in their constructors, which GoogleTest runs before SetUp, and their
 * tests then ask for codes and names that depend on that list. The last test has no fixture and
 * walks the platform's own joystick list.
 */
#include <ostream>
#include <string>

#include "inputSupport.h"

namespace {

// --- names -------------------------------------------------------------------

struct NameCase {
  inputCode code;
  std::string name;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// NameCase.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.code << " \"" << c.name << "\""; }

class InputCodeNames : public InputTest, public testing::WithParamInterface<NameCase> {};

TEST_P(InputCodeNames, DisplayAndConfigurationNamesAreTheTables) {
  // For keys and mouse inputs both names are the same text. They differ for joystick codes, as 129
  // shows further down.
  EXPECT_EQ(InputCodeName(GetParam().code), GetParam().name);
  EXPECT_EQ(InputCodeConfigName(GetParam().code), GetParam().name);
}

// The empty names mark the edges: 0 and -5 lie below the first code, 127 would be the first
// joystick's first button but no joystick is present here, and 100000 is far past the fixed codes.
INSTANTIATE_TEST_SUITE_P(
    Keys, InputCodeNames,
    testing::Values(NameCase{0, ""}, NameCase{-5, ""}, NameCase{1, "1"}, NameCase{10, "0"},
                    NameCase{11, "A"}, NameCase{12, "Left Alt"}, NameCase{17, "Up Arrow"},
                    NameCase{19, "\\"}, NameCase{20, "Backspace"}, NameCase{26, "Context Menu"},
                    NameCase{34, "Enter"}, NameCase{38, "F1"}, NameCase{61, "F24"},
                    NameCase{72, "Num Lock"}, NameCase{82, "Numpad 0"}, NameCase{83, "Numpad Enter"},
                    NameCase{88, "Numpad /"}, NameCase{96, "'"}, NameCase{100, ";"},
                    NameCase{102, "Right Shift"}, NameCase{104, "Space"}, NameCase{107, "`"},
                    NameCase{113, "Z"}, NameCase{114, "Mouse Left Button"},
                    NameCase{115, "Mouse Middle Button"}, NameCase{118, "Mouse Button 5"},
                    NameCase{119, "Mouse Down"}, NameCase{122, "Mouse Scroll Left"},
                    NameCase{125, "Mouse Scroll Up"}, NameCase{126, "Mouse Up"},
                    NameCase{127, ""}, NameCase{100000, ""}));

TEST_F(InputTest, CharacterKeysAreNamedByTheCharacterItself) {
  EXPECT_EQ(InputCodeName(19), std::string(1, '\x5C'));
  EXPECT_EQ(InputCodeName(107), std::string(1, '\x60'));
}

// One joystick: "Pad" with 4 buttons, 6 axes and a hat; a second without a
// name, 2 axes and 40 buttons (only 32 count).
class InputJoysticks : public InputTest {
 protected:
  InputJoysticks() {
    PlatformJoystickInfo pad;
    pad.name = "Pad";
    pad.vendor = 0x045E;
    pad.product = 0x028E;
    pad.axes = 6;
    pad.buttons = 4;
    pad.hats = 1;
    PlatformJoystickInfo plain;
    plain.deviceIndex = 1;
    plain.axes = 2;
    plain.buttons = 40;
    joysticks = {pad, plain};
  }
};

// Within a block, offsets 0 to 31 are buttons, 32 is the hat and 33 to 44 are the two directions
// of six axes. The first joystick therefore covers 127 to 171 and the second 172 to 216.
TEST_F(InputJoysticks, InputsAreNamedWithTheJoystick) {
  ASSERT_EQ(InputJoystickCount(), 2);
  EXPECT_EQ(InputCodeName(127), "Button 1 (Pad)");
  EXPECT_EQ(InputCodeName(129), "Button 3 (Pad)");
  EXPECT_EQ(InputCodeConfigName(129), "Controller1 Button 3");
  EXPECT_EQ(InputCodeName(130), "Button 4 (Pad)");
  EXPECT_EQ(InputCodeName(131), "");  // no fifth button
  EXPECT_EQ(InputCodeConfigName(131), "");
  EXPECT_EQ(InputCodeName(127 + 32), "POV Hat (Pad)");
  EXPECT_EQ(InputCodeConfigName(127 + 44), "Controller1 Z-axis Up");
  EXPECT_EQ(InputCodeName(127 + 38), "V-axis Up (Pad)");

  // A joystick without a name is described by its axes and buttons, and the 40 buttons are already
  // cut to 32 in that text.
  const std::string plain = "2-axis, 32-button joystick";
  EXPECT_EQ(InputCodeName(172), "Button 1 (" + plain + ")");
  EXPECT_EQ(InputCodeConfigName(172 + 31), "Controller2 Button 32");
  EXPECT_EQ(InputCodeName(172 + 32), "");  // no hat
  EXPECT_EQ(InputCodeName(172 + 39), "X-axis Left (" + plain + ")");
  EXPECT_EQ(InputCodeName(172 + 43), "");  // no Z axis
  EXPECT_EQ(InputCodeName(217), "");       // no third joystick
}

TEST_F(InputJoysticks, JoystickCodes) {
  // The second argument counts from 1 inside the block, so the code is 127 + 45 * joystick + input
  // - 1; for (1, 40) that is 127 + 45 + 39 = 211.
  EXPECT_EQ(InputJoystickCode(0, 1), 127);
  EXPECT_EQ(InputJoystickCode(0, 45), 171);
  EXPECT_EQ(InputJoystickCode(1, 40), 127 + 45 + 39);
  // An input the joystick lacks gives -1 although its number lies inside the block: 5 would be a
  // fifth button, 44 a direction of the Z axis.
  EXPECT_EQ(InputJoystickCode(0, 5), -1);
  EXPECT_EQ(InputJoystickCode(1, 44), -1);
  EXPECT_EQ(InputJoystickCode(2, 1), -1);
  EXPECT_EQ(InputJoystickCode(-1, 1), -1);
  EXPECT_EQ(InputJoystickCode(0, 46), -1);
}

TEST_F(InputJoysticks, AnalogCodes) {
  // The answer depends on the position in the block and not on the device: 172 + 32 is the hat
  // position of a joystick without a hat and still counts as analog.
  for (inputCode c : {119, 120, 126, 127 + 32, 127 + 44, 172 + 32}) EXPECT_TRUE(InputCodeIsAnalog(c)) << c;
  for (inputCode c : {0, 1, 113, 114, 118, 127, 127 + 31}) EXPECT_FALSE(InputCodeIsAnalog(c)) << c;
}

TEST_F(InputJoysticks, AxisCodesInTheirOrder) {
  const inputCode pad = 127, plain = 172;
  // The mouse comes first with left, right, up, down, scroll up and scroll down; scrolling
  // sideways has no place in the list. Axes that a joystick lacks take no index, so the plain one
  // adds four entries and not twelve.
  const inputCode expected[] = {
      120, 121, 126, 119, 125, 124,
      // Pad: X left, right, Y up, down, Z up, down, R, U, V up then down.
      pad + 39, pad + 40, pad + 42, pad + 41, pad + 44, pad + 43, pad + 34, pad + 33, pad + 36,
      pad + 35, pad + 38, pad + 37,
      // The plain one: X and Y only.
      plain + 39, plain + 40, plain + 42, plain + 41};
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(InputAxisCode(static_cast<int32_t>(i)), expected[i]) << i;
  // There are 6 + 12 + 4 = 22 entries, so index 22 is the first past the end. This lookup answers
  // 0 for a miss, where InputJoystickCode answers -1.
  EXPECT_EQ(InputAxisCode(static_cast<int32_t>(std::size(expected))), 0);
  EXPECT_EQ(InputAxisCode(-1), 0);
}

class InputOneJoystick : public InputTest {
 protected:
  InputOneJoystick() {
    PlatformJoystickInfo j;
    j.name = "Stick";
    j.axes = 2;
    j.buttons = 4;
    joysticks = {j};
  }
};

TEST_F(InputOneJoystick, AxisIndexFourIsScrollUpAndSixTheStick) {
  EXPECT_EQ(InputAxisCode(0), 120);
  EXPECT_EQ(InputAxisCode(4), 125);
  // Input 40 has offset 39, so both sides are 166, the X axis to the left.
  EXPECT_EQ(InputAxisCode(6), InputJoystickCode(0, 40));
  EXPECT_EQ(InputCodeName(130), "Button 4 (Stick)");
  EXPECT_EQ(InputCodeName(131), "");
}

TEST_F(InputTest, WithoutJoysticksOnlyTheMouseHasAxes) {
  EXPECT_EQ(InputJoystickCount(), 0);
  EXPECT_EQ(InputAxisCode(5), 124);
  EXPECT_EQ(InputAxisCode(6), 0);
  EXPECT_EQ(InputCodeName(127), "");
}

// --- virtual keys -------------------------------------------------------------

struct KeyCase {
  int32_t virtualKey;
  // Separates keys that share a virtual key: Return is 34 without the flag and 83, the numpad's
  // Enter, with it.
  bool extended;
  // Matters in the two PlatformVkShift cases, where 0x2A gives the left key and 0x36 the right
  // one; the other cases pass 0.
  int32_t scanCode;
  inputCode code;
};

// std::hex stays in force on the stream, so the scan code is printed in hex too.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << "vk 0x" << std::hex << c.virtualKey << (c.extended ? " ext" : "") << " scan 0x" << c.scanCode;
}

class InputKeyCodes : public InputTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(InputKeyCodes, VirtualKeyGivesTheCodeOfTheKey) {
  EXPECT_EQ(InputCodeFromKey(GetParam().virtualKey, GetParam().extended, GetParam().scanCode),
            GetParam().code);
}

// Navigation keys without the extended flag give numpad codes: PlatformVkUp is 80 without it and
// 17 with it. Function keys count on from 38, so F24 is 38 + 23 = 61. The closing cases have no
// code and give 0, down to a virtual key far out of range.
INSTANTIATE_TEST_SUITE_P(
    Table, InputKeyCodes,
    testing::Values(
        KeyCase{'A', false, 0, 11}, KeyCase{'Z', false, 0, 113}, KeyCase{'0', false, 0, 10},
        KeyCase{'1', false, 0, 1}, KeyCase{PlatformVkF1, false, 0, 38},
        KeyCase{PlatformVkF1 + 23, false, 0, 61}, KeyCase{PlatformVkReturn, false, 0, 34},
        KeyCase{PlatformVkReturn, true, 0, 83}, KeyCase{PlatformVkPrior, true, 0, 92},
        KeyCase{PlatformVkPrior, false, 0, 81}, KeyCase{PlatformVkNext, false, 0, 75},
        KeyCase{PlatformVkEnd, false, 0, 73}, KeyCase{PlatformVkHome, false, 0, 79},
        KeyCase{PlatformVkLeft, false, 0, 76}, KeyCase{PlatformVkLeft, true, 0, 15},
        KeyCase{PlatformVkUp, false, 0, 80}, KeyCase{PlatformVkUp, true, 0, 17},
        KeyCase{PlatformVkRight, false, 0, 78}, KeyCase{PlatformVkDown, false, 0, 74},
        KeyCase{PlatformVkDown, true, 0, 14}, KeyCase{PlatformVkInsert, false, 0, 82},
        KeyCase{PlatformVkInsert, true, 0, 66}, KeyCase{PlatformVkDelete, false, 0, 86},
        KeyCase{PlatformVkDelete, true, 0, 31}, KeyCase{PlatformVkClear, false, 0, 77},
        KeyCase{PlatformVkNumpad0 + 5, false, 0, 77}, KeyCase{PlatformVkDivide, true, 0, 88},
        KeyCase{PlatformVkControl, false, 0, 27}, KeyCase{PlatformVkControl, true, 0, 28},
        KeyCase{PlatformVkMenu, false, 0, 12}, KeyCase{PlatformVkMenu, true, 0, 13},
        KeyCase{PlatformVkShift, false, 0x2A, 101}, KeyCase{PlatformVkShift, false, 0x36, 102},
        KeyCase{PlatformVkLShift, false, 0, 101}, KeyCase{PlatformVkRControl, true, 0, 28},
        KeyCase{PlatformVkOem5, false, 0, 19}, KeyCase{PlatformVkOem3, false, 0, 107},
        KeyCase{PlatformVkOem1, false, 0, 100}, KeyCase{PlatformVkOem7, false, 0, 96},
        KeyCase{PlatformVkApps, true, 0, 26}, KeyCase{PlatformVkSpace, false, 0, 104},
        KeyCase{PlatformVkTab, false, 0, 106}, KeyCase{PlatformVkPause, false, 0, 93},
        KeyCase{PlatformVkNumLock, true, 0, 72}, KeyCase{PlatformVkScroll, false, 0, 99},
        KeyCase{PlatformVkSnapshot, true, 0, 0}, KeyCase{PlatformVkLWin, true, 0, 0},
        KeyCase{PlatformVkSeparator, false, 0, 0}, KeyCase{0, false, 0, 0},
        KeyCase{0x7FFFFFFF, false, 0, 0}));

}  // namespace

namespace {

TEST(InputPlatformJoysticks, SdlListsWhatCanBeOpened) {
  PlatformInputTestReset();
  // Just lower bounds are checked, because the devices are not known beforehand; an empty list
  // passes as well.
  for (const PlatformJoystickInfo& j : PlatformJoysticksList()) {
    EXPECT_GE(j.axes, 0);
    EXPECT_GE(j.buttons, 0);
    EXPECT_GE(j.deviceIndex, 0);
  }
}

}  // namespace
