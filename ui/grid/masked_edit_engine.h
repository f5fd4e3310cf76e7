#pragma once
// The rules of the masked edit without a window: masks and the printf formats
// derived from them, formatting and parsing of integers, numbers, angles,
// dates and times, and the keys as operations on the internal text, the caret
// and the selection end. CMaskedEdt shows what this computes.
#include <string>

namespace Vyk::UI {

enum MaskType {
    MASK_NONE = 0,
    MASK_TEXT = 1,
    MASK_INT = 2,
    MASK_FLOAT = 3,
    MASK_DOUBLE = 4,
    MASK_DMS = 5,
    MASK_DMS2 = 6,
    MASK_DM = 7,
    MASK_DEG = 8,
    MASK_DATE = 9,
    MASK_TIME = 10,
};

struct sDmsValue
{
    int deg = 0;
    int min = 0;
    float sec = 0.0f;
    char hemi = 0;
};

// {third, second, first}: shown first-second-third.
struct sDateValue
{
    int third = 0;
    int second = 0;
    int first = 0;
};

struct sTimeValue
{
    int hours = 0;
    int minutes = 0;
};

class MaskedEditEngine
{
public:
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    bool IsLatitude() const { return m_latitude; }
    const std::string& GetMask() const { return m_mask; }
    const std::string& GetFormat() const { return m_format; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

    // Nothing for type 0; the angle, date and time types choose their own mask.
    void SetMask(const std::string& mask, bool highPrecision);
    const std::string& SetValueText(const std::string& text);

    std::string FormatInt(int value);
    std::string FormatFloat(float value);
    std::string FormatDouble(double value);
    std::string FormatAngle(int deg, int min, float sec, char hemi);
    std::string FormatDate(int third, int second, int first);
    std::string FormatTime(int hours, int minutes);

    bool IsSeparator(char maskChar) const;
    bool IsCharAllowedAt(int pos, char ch) const;

    void ParseAngle(sDmsValue& value) const;
    void ParseDate(sDateValue& value) const;
    void ParseTime(sTimeValue& value) const;

    // Keys. caret and selEnd are in/out; the selection is caret..selEnd.
    // OnChar: true when the engine used or dropped the character (the edit
    // control does nothing more with it).
    enum Key {
        KEY_DELETE,
        KEY_LEFT,
        KEY_OTHER,
    };
    bool OnChar(char ch, int& caret, int& selEnd);
    // True when the edit control's own handling must not run.
    bool OnKeyDown(Key key, int& caret, int& selEnd);

private:
    std::string FormatNumber(double value, bool isInt, int intValue);
    int LastPos() const { return static_cast<int>(m_text.size()); }
    bool SeparatorAt(int pos) const;

    int m_type = MASK_NONE;
    bool m_latitude = true;
    std::string m_text;
    std::string m_mask;
    std::string m_format;
};

} // namespace Vyk::UI
