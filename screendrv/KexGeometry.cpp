// Integer square root and the sine/cosine lookup.
#include "screendrv/KexGeometry.h"

// Indexed only with values up to 255. The lookups below shift x so that the index lands in
// 64..255; by the header's definition an entry there is at least 128, so no estimate built from
// one is zero and the divisions that follow cannot divide by zero.
const KEXUBYTE KexRootTable[256] = {
    0, 16, 22, 27, 32, 35, 39, 42, 45, 48, 50, 53, 55, 57, 59, 61,
    64, 65, 67, 69, 71, 73, 75, 76, 78, 80, 81, 83, 84, 86, 87, 89,
    90, 91, 93, 94, 96, 97, 98, 99, 101, 102, 103, 104, 106, 107, 108, 109,
    110, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
    128, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142,
    143, 144, 144, 145, 146, 147, 148, 149, 150, 150, 151, 152, 153, 154, 155, 155,
    156, 157, 158, 159, 160, 160, 161, 162, 163, 163, 164, 165, 166, 167, 167, 168,
    169, 170, 170, 171, 172, 173, 173, 174, 175, 176, 176, 177, 178, 178, 179, 180,
    181, 181, 182, 183, 183, 184, 185, 185, 186, 187, 187, 188, 189, 189, 190, 191,
    192, 192, 193, 193, 194, 195, 195, 196, 197, 197, 198, 199, 199, 200, 201, 201,
    202, 203, 203, 204, 204, 205, 206, 206, 207, 208, 208, 209, 209, 210, 211, 211,
    212, 212, 213, 214, 214, 215, 215, 216, 217, 217, 218, 218, 219, 219, 220, 221,
    221, 222, 222, 223, 224, 224, 225, 225, 226, 226, 227, 227, 228, 229, 229, 230,
    230, 231, 231, 232, 232, 233, 234, 234, 235, 235, 236, 236, 237, 237, 238, 238,
    239, 240, 240, 241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246, 247,
    247, 248, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255,
};

// Rounded to nearest, except 46, 47, 49, 55, 67, 86 and 87, which are one
// lower; every user of the table relies on exactly these values.
const KEXINT KexSinCosTable[91] = {
    0, 18, 36, 54, 71, 89, 107, 125, 143, 160,
    178, 195, 213, 230, 248, 265, 282, 299, 316, 333,
    350, 367, 384, 400, 416, 433, 449, 465, 481, 496,
    512, 527, 543, 558, 573, 587, 602, 616, 630, 644,
    658, 672, 685, 698, 711, 724, 736, 748, 761, 772,
    784, 796, 807, 818, 828, 838, 849, 859, 868, 878,
    887, 896, 904, 912, 920, 928, 935, 942, 949, 956,
    962, 968, 974, 979, 984, 989, 994, 998, 1002, 1005,
    1008, 1011, 1014, 1016, 1018, 1020, 1021, 1022, 1023, 1024,
    1024,
};

// Picks a shift by the size of x and reads a first estimate from KexRootTable, rescaled by the
// matching power of two. It then takes no Newton step (x / s + s + 1) / 2 for 16-bit inputs, one
// for 24-bit and two for 32-bit ones, and finally drops s by one when its square is over x.
KEXLONG KexSqRoot(KEXLONG x)
{
    if (x < 0) {
        return -1;
    }
    // The entry is floor(16 * sqrt(x)) by definition, so the shift by 4 gives floor(sqrt(x)) with
    // nothing to correct.
    if (x <= 255) {
        return KexRootTable[x] >> 4;
    }
    KEXLONG s;
    if (x < 0x10000) {
        // Shifting x right by 2k divides its root by 2^k. At x = 0x4000 the index is 64, and 16 *
        // sqrt(x / 256) is sqrt(x) itself, so this entry needs no rescaling; the smaller ranges
        // shift their entry right instead. The +1 is taken back by the closing test when it
        // overshoots.
        if (x >= 0x4000) {
            s = KexRootTable[x >> 8] + 1;
        } else if (x >= 0x1000) {
            s = (KexRootTable[x >> 6] >> 1) + 1;
        } else if (x >= 0x400) {
            s = (KexRootTable[x >> 4] >> 2) + 1;
        } else {
            s = (KexRootTable[x >> 2] >> 3) + 1;
        }
    } else if (x < 0x1000000) {
        if (x >= 0x400000) {
            // Here 16 * sqrt(x >> 16) estimates sqrt(x) / 16, hence the shift left by 4; an
            // estimate scaled up this far is coarse, so one Newton step follows.
            s = KexRootTable[x >> 16] << 4;
        } else if (x >= 0x100000) {
            s = KexRootTable[x >> 14] << 3;
        } else if (x >= 0x40000) {
            s = KexRootTable[x >> 12] << 2;
        } else {
            s = KexRootTable[x >> 10] << 1;
        }
        s = (x / s + s + 1) >> 1;
    } else {
        // Four more bits of range than the 24-bit case, so the estimate is scaled up further and
        // two Newton steps refine it.
        if (x >= 0x40000000) {
            s = KexRootTable[x >> 24] << 8;
        } else if (x >= 0x10000000) {
            s = KexRootTable[x >> 22] << 7;
        } else if (x >= 0x4000000) {
            s = KexRootTable[x >> 20] << 6;
        } else {
            s = KexRootTable[x >> 18] << 5;
        }
        s = (x / s + s + 1) >> 1;
        s = (x / s + s + 1) >> 1;
    }
    // s never exceeds 46341 here, so the square fits in 32 bits unsigned.
    if ((KEXULONG)s * (KEXULONG)s > (KEXULONG)x) {
        s -= 1;
    }
    return s;
}

void KexLookupSinCos(KEXINT Angle, KEXINT* Sin, KEXINT* Cos)
{
    // C's % keeps the sign of Angle, so -30 stays -30 here and is lifted to 330.
    Angle %= 360;
    if (Angle < 0) {
        Angle += 360;
    }
    const KEXINT a = Angle % 90;  // angle within its quadrant
    const KEXINT* T = KexSinCosTable;
    KEXINT s, c;
    if (Angle <= 90) {
        s = T[Angle];
        c = T[90 - Angle];
    } else if (Angle < 180) {
        s = T[90 - a];
        c = -T[a];
    } else if (Angle == 180) {
        s = T[0];
        c = -T[90];
    } else if (Angle < 270) {
        s = -T[a];
        c = -T[90 - a];
    } else if (Angle == 270) {
        s = -T[90];
        c = T[0];
    } else {
        // Example 330: a = 60, so the sine is -T[30] (-512, as sin 30 is one half) and the cosine
        // is T[60].
        s = -T[90 - a];
        c = T[a];
    }
    if (Sin) {
        *Sin = s;
    }
    if (Cos) {
        *Cos = c;
    }
}
