/*
 * Gives out one shared text table, built at first use.
 */
#include "library/Vm3Const/Vm3Const.h"

VmTexts& Vm3Const()
{
    static VmTexts texts;
    return texts;
}
