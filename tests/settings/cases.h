// Hand-edited settings texts, what the program reads from them, and what it
// writes back after setting Main/Model to 4.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace settings_cases {

using namespace std::string_literals;

// Rows of settings text, each with the integer expected from it and the bytes expected after a
// write. All rows share one key, one default and one new value, so they differ only in the form of
// the input and in what follows from it. Where a section or key repeats, reading and writing both
// pick the last one: in TwoMainSectionsLastWins 3 is read from [MAIN] and the 4 goes there, while
// the first Model=1 stays.
struct FileCase {
    const char* name;
    // A std::string, because NulEndsTheText holds a zero byte in the middle. Its literal needs the
    // s suffix: built from a plain pointer, the text would stop at that byte.
    std::string before;           // file bytes as found
    // No input contains 77, so that result can only be the default. $FFFFFFFF reads as -1 because
    // a signed 32-bit integer with all bits set is -1.
    std::int32_t read;            // Main/Model read with default 77
    // Lines end in CR LF and an empty line closes each section, whatever the input used. A
    // replaced key takes the spelling of the write, so model=1 becomes Model=4 under an unchanged
    // [main].
    std::string after;            // file bytes after writing Model=4
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FileCase.
inline void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

// The file is read, "Main"/"Model" is read, 4 is written, and the file is
// written back.
inline const FileCase fileCases[] = {
    {"HandEdited",
     "; written by hand\r\n[Main]\r\nModel = 2\r\n\r\n[Other]\r\na=b\r\n",
     2,
     "[Main]\r\nModel=4\r\n\r\n[Other]\r\na=b\r\n\r\n"},
    {"SpacesAndTabsAroundNamesAndValues",
     "  [ Main ]  \n\t Model \t=\t 3 \t\n  key  =  some value  \n",
     3,
     "[Main]\r\nModel=4\r\nkey=some value\r\n\r\n"},
    {"LetterCaseOfFileKept",
     "[main]\nmodel=1\n",
     1,
     "[main]\r\nModel=4\r\n\r\n"},
    {"HexadecimalValue",
     "[Main]\nModel=0x2\n",
     2,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"DollarAllOnesIsMinusOne",
     "[Main]\nModel=$FFFFFFFF\n",
     -1,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"LettersGiveDefault",
     "[Main]\nModel=abc\n",
     77,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"DecimalPointGivesDefault",
     "[Main]\nModel=1.5\n",
     77,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"EmptyValueGivesDefault",
     "[Main]\nModel=\n",
     77,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"SecondEqualsBelongsToValue",
     "[Main]\nModel = 1 = 2\nk = a = b\n",
     77,
     "[Main]\r\nModel=4\r\nk=a = b\r\n\r\n"},
    {"TwoMainSectionsLastWins",
     "[Main]\nModel=1\n[Other]\nx=y\n[MAIN]\nModel=3\n",
     3,
     "[Main]\r\nModel=1\r\n\r\n[Other]\r\nx=y\r\n\r\n[MAIN]\r\nModel=4\r\n\r\n"},
    {"KeyTwiceInSectionLastWins",
     "[Main]\nModel=1\nother=5\nMODEL=2\nlast=6\n",
     2,
     "[Main]\r\nModel=1\r\nother=5\r\nModel=4\r\nlast=6\r\n\r\n"},
    {"LinesBeforeFirstSectionDropped",
     "Model=9\nstray words\n[Main]\nModel=1\n",
     1,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"LineWithoutEqualsKeptButIsNoKey",
     "[Main]\n  Model  \nJust some words \n",
     77,
     "[Main]\r\nModel\r\nJust some words\r\nModel=4\r\n\r\n"},
    {"LongerKeyIsNotTheKey",
     "[Main]\nModels=3\n",
     77,
     "[Main]\r\nModels=3\r\nModel=4\r\n\r\n"},
    {"CommentsAndEmptyLinesDropped",
     "[Main]\n\n   ; indented comment\n;Model=3\n\t\nModel=1\n",
     1,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"CarriageReturnsOnly",
     "[Main]\rModel=2\r[Other]\ra=b",
     2,
     "[Main]\r\nModel=4\r\n\r\n[Other]\r\na=b\r\n\r\n"},
    {"LineFeedsOnlyWithoutFinalLineEnd",
     "[Other]\na=b\n[Main]\nModel=-3",
     -3,
     "[Other]\r\na=b\r\n\r\n[Main]\r\nModel=4\r\n\r\n"},
    {"MixedLineEnds",
     "[Main]\n\rx=1\r\r\ny=2\n\nModel=5\r\n",
     5,
     "[Main]\r\nx=1\r\ny=2\r\nModel=4\r\n\r\n"},
    {"NulEndsTheText",
     "[Main]\nModel=5\0 7\n[Other]\na=b\n"s,
     5,
     "[Main]\r\nModel=4\r\n\r\n"},
    {"ControlCharactersStripped",
     "\x01[Main]\x1f\n\x7fModel\x02=\x03 6\x04\x05\n"s,
     77,  // 0x7F is no control character to strip: "\x7fModel" is another key
     "[Main]\r\n\x7fModel=6\r\nModel=4\r\n\r\n"},
    {"BytesAbove127KeptAsTheyAre",
     "[Haupt\xe4]\nN\xe4me=\xff\xfe\n[Main]\nModel=1\xa0\n",
     77,
     "[Haupt\xe4]\r\nN\xe4me=\xff\xfe\r\n\r\n[Main]\r\nModel=4\r\n\r\n"},
    {"MissingSectionAppendedAtEnd",
     "[Other]\na=b\n",
     77,
     "[Other]\r\na=b\r\n\r\n[Main]\r\nModel=4\r\n\r\n"},
    {"NewKeyAppendedToItsSectionNotTheFile",
     "[Main]\nx=1\n[Other]\na=b\n",
     77,
     "[Main]\r\nx=1\r\nModel=4\r\n\r\n[Other]\r\na=b\r\n\r\n"},
    {"UnclosedBracketIsAnOrdinaryLine",
     "[Main]\n[Other\nModel=1\n",
     1,
     "[Main]\r\n[Other\r\nModel=4\r\n\r\n"},
    {"EmptySectionNameAndEmptySection",
     "[]\n=1\n[Empty]\n[Main]\nModel=8\n",
     8,
     "[]\r\n=1\r\n\r\n[Empty]\r\n\r\n[Main]\r\nModel=4\r\n\r\n"},
    {"EmptyFile", "", 77, "[Main]\r\nModel=4\r\n\r\n"},
};

}  // namespace settings_cases
