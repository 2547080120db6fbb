#include "Catalogue.h"

#include <cstdint>
#include <cstdio>

TStrCopyFunction StrCopyFunction = &StrCopy;

extern "C" {
STRCOPY_ROUTINE StrCopy_RVM_IA32_1_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_1_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_1_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_1_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_Pas_13_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_Pas_13_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_2_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_2_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_2_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_2_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_3_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_3_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_3_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_3_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_4_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_4_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_4_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_4_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_5_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_5_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_5_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_RVM_IA32_5_d(char* Dest, const char* Source);
}
extern "C" {
STRCOPY_ROUTINE StrCopy_Nux_IA32_1_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Nux_IA32_1_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Nux_IA32_1_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Nux_IA32_1_d(char* Dest, const char* Source);
}
extern "C" {
STRCOPY_ROUTINE StrCopy_Wep_Pas_1_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_Pas_1_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_Pas_1_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_Pas_1_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_4_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_4_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_4_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_4_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_2_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_2_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_2_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_2_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_3_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_3_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_3_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_Wep_IA32_3_d(char* Dest, const char* Source);
}
extern "C" {
STRCOPY_ROUTINE StrCopy_KY_IA32_5_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_KY_IA32_5_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_KY_IA32_5_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_KY_IA32_5_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_KY_IA32_6_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_KY_IA32_6_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_KY_IA32_6_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_KY_IA32_6_d(char* Dest, const char* Source);
}
extern "C" {
STRCOPY_ROUTINE StrCopy_TQZ_PAS_4_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_PAS_4_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_PAS_4_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_PAS_4_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_6_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_6_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_6_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_6_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_7_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_7_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_7_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_7_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_8_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_8_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_8_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_8_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_MMX_1_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_MMX_1_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_MMX_1_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_MMX_1_d(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_9_a(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_9_b(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_9_c(char* Dest, const char* Source);
STRCOPY_ROUTINE StrCopy_TQZ_IA32_9_d(char* Dest, const char* Source);
}

namespace {

const TCatalogueEntry Catalogue[CatalogueCount] = {
    {0, "StrCopy_RTL_IA32", &StrCopy},
    {1, "StrCopy_RVM_IA32_1_a", &StrCopy_RVM_IA32_1_a},
    {2, "StrCopy_RVM_IA32_1_b", &StrCopy_RVM_IA32_1_b},
    {3, "StrCopy_RVM_IA32_1_c", &StrCopy_RVM_IA32_1_c},
    {4, "StrCopy_RVM_IA32_1_d", &StrCopy_RVM_IA32_1_d},
    {5, "StrCopy_Nux_IA32_1_a", &StrCopy_Nux_IA32_1_a},
    {6, "StrCopy_Nux_IA32_1_b", &StrCopy_Nux_IA32_1_b},
    {7, "StrCopy_Nux_IA32_1_c", &StrCopy_Nux_IA32_1_c},
    {8, "StrCopy_Nux_IA32_1_d", &StrCopy_Nux_IA32_1_d},
    {9, "StrCopy_Wep_Pas_1_a", &StrCopy_Wep_Pas_1_a},
    {10, "StrCopy_Wep_Pas_1_b", &StrCopy_Wep_Pas_1_b},
    {11, "StrCopy_Wep_Pas_1_c", &StrCopy_Wep_Pas_1_c},
    {12, "StrCopy_Wep_Pas_1_d", &StrCopy_Wep_Pas_1_d},
    {13, "StrCopy_RVM_Pas_13_a", &StrCopy_RVM_Pas_13_a},
    {14, "StrCopy_RVM_Pas_13_b", &StrCopy_RVM_Pas_13_b},
    {15, "StrCopy_KY_IA32_5_a", &StrCopy_KY_IA32_5_a},
    {16, "StrCopy_KY_IA32_5_b", &StrCopy_KY_IA32_5_b},
    {17, "StrCopy_KY_IA32_5_c", &StrCopy_KY_IA32_5_c},
    {18, "StrCopy_KY_IA32_5_d", &StrCopy_KY_IA32_5_d},
    {19, "StrCopy_RVM_IA32_2_a", &StrCopy_RVM_IA32_2_a},
    {20, "StrCopy_RVM_IA32_2_b", &StrCopy_RVM_IA32_2_b},
    {21, "StrCopy_RVM_IA32_2_c", &StrCopy_RVM_IA32_2_c},
    {22, "StrCopy_RVM_IA32_2_d", &StrCopy_RVM_IA32_2_d},
    {23, "StrCopy_Wep_IA32_4_a", &StrCopy_Wep_IA32_4_a},
    {24, "StrCopy_Wep_IA32_4_b", &StrCopy_Wep_IA32_4_b},
    {25, "StrCopy_Wep_IA32_4_c", &StrCopy_Wep_IA32_4_c},
    {26, "StrCopy_Wep_IA32_4_d", &StrCopy_Wep_IA32_4_d},
    {27, "StrCopy_RVM_IA32_3_a", &StrCopy_RVM_IA32_3_a},
    {28, "StrCopy_RVM_IA32_3_b", &StrCopy_RVM_IA32_3_b},
    {29, "StrCopy_RVM_IA32_3_c", &StrCopy_RVM_IA32_3_c},
    {30, "StrCopy_RVM_IA32_3_d", &StrCopy_RVM_IA32_3_d},
    {31, "StrCopy_KY_IA32_6_a", &StrCopy_KY_IA32_6_a},
    {32, "StrCopy_KY_IA32_6_b", &StrCopy_KY_IA32_6_b},
    {33, "StrCopy_KY_IA32_6_c", &StrCopy_KY_IA32_6_c},
    {34, "StrCopy_KY_IA32_6_d", &StrCopy_KY_IA32_6_d},
    {35, "StrCopy_Wep_IA32_2_a", &StrCopy_Wep_IA32_2_a},
    {36, "StrCopy_Wep_IA32_2_b", &StrCopy_Wep_IA32_2_b},
    {37, "StrCopy_Wep_IA32_2_c", &StrCopy_Wep_IA32_2_c},
    {38, "StrCopy_Wep_IA32_2_d", &StrCopy_Wep_IA32_2_d},
    {39, "StrCopy_Wep_IA32_3_a", &StrCopy_Wep_IA32_3_a},
    {40, "StrCopy_Wep_IA32_3_b", &StrCopy_Wep_IA32_3_b},
    {41, "StrCopy_Wep_IA32_3_c", &StrCopy_Wep_IA32_3_c},
    {42, "StrCopy_Wep_IA32_3_d", &StrCopy_Wep_IA32_3_d},
    {43, "StrCopy_RVM_IA32_4_a", &StrCopy_RVM_IA32_4_a},
    {44, "StrCopy_RVM_IA32_4_b", &StrCopy_RVM_IA32_4_b},
    {45, "StrCopy_RVM_IA32_4_c", &StrCopy_RVM_IA32_4_c},
    {46, "StrCopy_RVM_IA32_4_d", &StrCopy_RVM_IA32_4_d},
    {47, "StrCopy_RVM_IA32_5_a", &StrCopy_RVM_IA32_5_a},
    {48, "StrCopy_RVM_IA32_5_b", &StrCopy_RVM_IA32_5_b},
    {49, "StrCopy_RVM_IA32_5_c", &StrCopy_RVM_IA32_5_c},
    {50, "StrCopy_RVM_IA32_5_d", &StrCopy_RVM_IA32_5_d},
    {51, "StrCopy_TQZ_PAS_4_a", &StrCopy_TQZ_PAS_4_a},
    {52, "StrCopy_TQZ_PAS_4_b", &StrCopy_TQZ_PAS_4_b},
    {53, "StrCopy_TQZ_PAS_4_c", &StrCopy_TQZ_PAS_4_c},
    {54, "StrCopy_TQZ_PAS_4_d", &StrCopy_TQZ_PAS_4_d},
    {55, "StrCopy_TQZ_IA32_6_a", &StrCopy_TQZ_IA32_6_a},
    {56, "StrCopy_TQZ_IA32_6_b", &StrCopy_TQZ_IA32_6_b},
    {57, "StrCopy_TQZ_IA32_6_c", &StrCopy_TQZ_IA32_6_c},
    {58, "StrCopy_TQZ_IA32_6_d", &StrCopy_TQZ_IA32_6_d},
    {59, "StrCopy_TQZ_IA32_7_a", &StrCopy_TQZ_IA32_7_a},
    {60, "StrCopy_TQZ_IA32_7_b", &StrCopy_TQZ_IA32_7_b},
    {61, "StrCopy_TQZ_IA32_7_c", &StrCopy_TQZ_IA32_7_c},
    {62, "StrCopy_TQZ_IA32_7_d", &StrCopy_TQZ_IA32_7_d},
    {63, "StrCopy_TQZ_IA32_8_a", &StrCopy_TQZ_IA32_8_a},
    {64, "StrCopy_TQZ_IA32_8_b", &StrCopy_TQZ_IA32_8_b},
    {65, "StrCopy_TQZ_IA32_8_c", &StrCopy_TQZ_IA32_8_c},
    {66, "StrCopy_TQZ_IA32_8_d", &StrCopy_TQZ_IA32_8_d},
    {67, "StrCopy_TQZ_MMX_1_a", &StrCopy_TQZ_MMX_1_a},
    {68, "StrCopy_TQZ_MMX_1_b", &StrCopy_TQZ_MMX_1_b},
    {69, "StrCopy_TQZ_MMX_1_c", &StrCopy_TQZ_MMX_1_c},
    {70, "StrCopy_TQZ_MMX_1_d", &StrCopy_TQZ_MMX_1_d},
    {71, "StrCopy_TQZ_IA32_9_a", &StrCopy_TQZ_IA32_9_a},
    {72, "StrCopy_TQZ_IA32_9_b", &StrCopy_TQZ_IA32_9_b},
    {73, "StrCopy_TQZ_IA32_9_c", &StrCopy_TQZ_IA32_9_c},
    {74, "StrCopy_TQZ_IA32_9_d", &StrCopy_TQZ_IA32_9_d},
};

} // namespace

const TCatalogueEntry& CatalogueEntry(int Index) {
    if (Index < 0 || Index >= CatalogueCount)
        throw EInvalidFunctionNumber();
    return Catalogue[Index];
}

void SelectStrCopyFunction(int Index) {
    if (Index < 0 || Index >= CatalogueCount)
        throw EInvalidFunctionNumber();
    StrCopyFunction = Catalogue[Index].Routine;
}

char AlignmentDigit(TStrCopyFunction Routine) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Routine)));
    return text[7];
}
