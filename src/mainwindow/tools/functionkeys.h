#pragma once
// Measurement methods of the keys Shift+F1 .. Shift+F12: an experiment name, integration time,
// averages and the chart's wavelength range. Applying one starts that experiment in scope mode
// with these settings. The table is edited in the "Function Key Method Editor" and written to
// "FK.ini"; nothing reads that file back, so the table starts empty at every start and the keys
// only act on methods the editor gave during this run.
#include <QString>
#include <array>
#include <cstdint>

namespace platform {
class Grid;
}

namespace mainwindow {

struct FunctionKeyMethod {
    QString Name;  // experiment name
    int32_t IntegrationTime = 0;  // ms
    int32_t Averages = 0;
    double XMin = 0;  // nm, the chart's bottom axis
    double XMax = 0;
};

constexpr int FunctionKeyCount = 12;
using FunctionKeyTable = std::array<FunctionKeyMethod, FunctionKeyCount>;

// Method k for Shift+F(k + 1).
FunctionKeyTable &FunctionKeyMethods();

// Reads nothing: the methods are never loaded from "FK.ini".
void LoadFunctionKeys();
// Row k + 1 of the editor's grid from method k.
void ShowFunctionKeys(platform::Grid &grid);
// The grid into the table. A row whose name is empty or 1 to 7 blanks keeps its method; a
// non-integer integration time or averages throws platform::EConvertError and leaves that row and
// the rows after it as they were; a bad wavelength is told ("<text> is not a valid value.") and
// keeps its value.
void TakeFunctionKeys(const platform::Grid &grid);
// Writes "FK.ini" (60 lines); throws platform::EInOutError.
void SaveFunctionKeys();
// Starts method index (0 .. 11): experiment file, scope mode, integration time, averages, range.
void ApplyFunctionKeyMethod(uint8_t index);
// The main window's key: Shift with F1 .. F12 (virtual keys 112 .. 123) applies a named method.
void FunctionKeyDown(int key, bool shift);

// "Define Function &Keys": the editor, modal; unless cancelled the table is taken and saved.
void DefineFunctionKeys1Click();

} // namespace mainwindow
