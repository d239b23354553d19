/*
 * Holds the wording of the standard edition's questions and hands out the entry for a given
 * question. The question's enum value is the index into one constant table, so a lookup involves
 * no search and no copying.
 */
#include "core/dialogue_texts.h"

#include <array>

namespace coilfreq {

namespace {

// The order of the entries must follow the values of Question; swapping two would show the wrong
// text while the dialogue still stored the answer in the other field. The two toroid questions
// have the same wording but need an entry each, because they stand at different indexes. When a
// question is added, the size of 22 must grow with it.
const std::array<QuestionText, 22> kStandardTexts = {{
    {{" Input an ARRAY SIZE 50 (min) to 1000 (or more...).\n",
      " The higher the number, the longer it takes to calculate.\n"}},
    {{" Input the measurement UNITs you are using.\n", " 1 = mm\n", " 2 = cm\n", " 3 = inches\n",
      " 4 = feet\n", " 5 = meters\n", " All dimension inputs will be in these units.\n", " Units "}},
    {{" Is the secondary BARE or TERMINATED?\n", " 1 = BARE\n", " 2 = TERMINATED\n"}},
    {{" How HIGH is the CEILING?\n"}},
    {{" How FAR are the WALLs from the coil?\n"}},
    {{" What is the HEIGHT from the floor to the INNER TURN of the PRIMARY coil?\n"}},
    {{" What is the INNER DIAMETER of your PRIMARY coil?\n"}},
    {{" What is the OUTER DIAMETER of your PRIMARY coil?\n"}},
    {{" What is the HEIGHT from the floor to the OUTER TURN of the PRIMARY?\n"}},
    {{" What is the HEIGHT from the floor to the STRIKE RAIL (0 if none)?\n"}},
    {{" What is the DIAMETER of the the STRIKE RAIL loop (0 if none)?\n"}},
    {{" What is the HEIGHT from the floor to the FIRST WINDING of the SECONDARY coil?\n"}},
    {{" What is the DIAMETER of your SECONDARY coil?\n"}},
    {{" What is the LENGTH of your SECONDARY coil?\n"}},
    {{" What is the INDUCTANCE in MILLI-HENRIES of the SECONDARY?\n"}},
    {{" What is the HEIGHT from the floor to the CENTER of the FIRST TOP TERMINAL?\n"}},
    {{" What is the DIAMETER of the FIRST TERMINAL (sphere or toroid cord)?\n"}},
    {{" What is the CENTER to CENTER DIAMETER of the TOROID?\n", " Enter 0 if it is a sphere.\n"}},
    {{" What is the HEIGHT from the floor to the CENTER of the SECOND TOP TERMINAL?\n"}},
    {{" What is the DIAMETER of the SECOND TERMINAL (sphere or toroid cord)?\n"}},
    {{" What is the CENTER to CENTER DIAMETER of the TOROID?\n", " Enter 0 if it is a sphere.\n"}},
    {{" What is the TOP VOLTAGE (enter 1 for default)?\n"}},
}};

}  // namespace

// The index is not checked, so q must be a question that has an entry. The reference points into
// the static table and needs no freeing.
const QuestionText& StandardQuestionText(Question q) { return kStandardTexts[static_cast<int>(q)]; }

}  // namespace coilfreq
