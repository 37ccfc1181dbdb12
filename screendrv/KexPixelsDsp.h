// Cortex-M4 forms of the row kernels of KexPixels.h, using the DSP
// instructions of the M4 (parallel 8- and 16-bit arithmetic, byte selects,
// dual 16-bit multiplies) and its multiple-register loads and stores. Each
// gives exactly the pixels of its portable twin.
//
// The channel mix (u * (256 - a) + o * a) >> 8 is worked in two words per
// pixel:
//   red and blue  UXTB16 puts them into 16-bit lanes; urb * (256 - a) +
//                 orb * a leaves each mixed channel in the high byte of its
//                 lane (the products stay below 65536), so a rotation by 8
//                 brings red to byte 2 and blue to byte 0.
//   green, alpha  (u & 0xFF00FF00) + (og - ug) * a: the low lane becomes
//                 ug * 256 + (og - ug) * a = ug * (256 - a) + og * a, which
//                 lies in 0..65280, so nothing borrows from or carries into
//                 the high lane; green lands in byte 1 and Under's alpha byte
//                 stays in byte 3.
// SEL then takes bytes 3 and 1 from the second word and bytes 2 and 0 from
// the first: the GE flags are set to 1010 once per row (USUB8 of 0xFF00FF00
// and 0x01010101) and nothing in the loops changes them.
// Where alpha varies per pixel, urb * (256 - a) is urb * (255 - a) + urb,
// one MLA, and the RSBS that makes 255 - a also flags an alpha of 255.
//
// The kernels are whole functions in assembly, called per row: the loops
// need every register and keep the GE flags, which the compiler neither
// allocates nor knows of. They follow the procedure call standard (r4-r11
// kept, arguments in r0-r3).
#ifndef KEX_SCREENDRV_KEXPIXELSDSP_H
#define KEX_SCREENDRV_KEXPIXELSDSP_H

#include "core/KexTypes.h"

// Only microcontroller cores with the DSP instructions (the Cortex-M4) have
// these kernels; KEX_PIXELS_DSP says that the build has them.
#if defined(__ARM_FEATURE_DSP) && defined(__thumb2__) && defined(__ARM_ARCH_PROFILE) && \
    __ARM_ARCH_PROFILE == 'M'
#define KEX_PIXELS_DSP 1

#define KEX_DSP_KERNEL inline __attribute__((naked, noinline))

// GE flags 1010: SEL picks bytes 3 and 1 from its first operand.
#define KEX_DSP_GE_1010      \
    "mov r12, #0xFF00FF00\n" \
    "mov lr, #0x01010101\n"  \
    "usub8 r12, r12, lr\n"

// The loop of the blends over r2 targets from r0: four per load and store
// (registers U0-U3, listed as REGS), PIXEL(U, L) on each with its own local
// labels, then the last 0..3 one by one; returns. The kernel has pushed
// r4-r11 and lr and set up what PIXEL needs.
#define KEX_DSP_FOUR_AT_A_TIME(PIXEL, U0, U1, U2, U3, REGS) \
    "subs r2, r2, #4\n"                                     \
    "blt 2f\n"                                              \
    "1:\n"                                                  \
    "ldmia r0, {" REGS "}\n"                                \
    PIXEL(U0, 11)                                           \
    PIXEL(U1, 12)                                           \
    PIXEL(U2, 13)                                           \
    PIXEL(U3, 14)                                           \
    "stmia r0!, {" REGS "}\n"                               \
    "subs r2, r2, #4\n"                                     \
    "bge 1b\n"                                              \
    "2:\n"                                                  \
    "adds r2, r2, #4\n"                                     \
    "ble 4f\n"                                              \
    "3:\n"                                                  \
    "ldr " U0 ", [r0]\n"                                    \
    PIXEL(U0, 15)                                           \
    "str " U0 ", [r0], #4\n"                                \
    "subs r2, r2, #1\n"                                     \
    "bne 3b\n"                                              \
    "4:\n"                                                  \
    "pop {r4-r11, pc}\n"

// The out-of-line ends of the pixels of KEX_DSP_FOUR_AT_A_TIME in r4-r7
// (labels 11-15): the pixel becomes V, back to the label after it.
#define KEX_DSP_TAKE(U, V, L) \
    #L ":\n"                  \
    "mov " U ", " V "\n"      \
    "b " #L "0b\n"
#define KEX_DSP_TAKES(V)                                                                 \
    KEX_DSP_TAKE("r4", V, 11) KEX_DSP_TAKE("r5", V, 12) KEX_DSP_TAKE("r6", V, 13)        \
    KEX_DSP_TAKE("r7", V, 14) KEX_DSP_TAKE("r4", V, 15)

// KexBlendRowPortable on one pixel: U target, replaced by the result; the source
// is loaded from [r1], r1 advanced; uses r3, r8-r12 and lr. Where the target
// was never written (alpha 0) or the source is opaque, the result is the
// source: the branch to local label L goes out of line (KEX_DSP_TAKES),
// which comes back to label L0 after the pixel.
#define KEX_DSP_BLEND_PIXEL(U, L)                                                        \
    "ldr r8, [r1], #4\n"                         /* f */                                 \
    "lsr r3, r8, #24\n"                          /* a */                                 \
    "rsbs r9, r3, #255\n"                        /* 255 - a; Z: opaque source ... */     \
    "ite ne\n"                                                                           \
    "tstne " U ", #0xFF000000\n"                 /* ... or target never written */       \
    "beq " #L "f\n"                                                                      \
    "uxtb16 r10, " U "\n"                        /* under's red and blue */              \
    "uxtb16 r11, r8\n"                           /* over's red and blue */               \
    "mla r10, r10, r9, r10\n"                    /* times 256 - a */                     \
    "mla r10, r11, r3, r10\n"                                                            \
    "and lr, " U ", #0xFF00FF00\n"               /* under's alpha and green, in place */ \
    "uxtb r11, " U ", ror #8\n"                  /* ug */                                \
    "uxtb r12, r8, ror #8\n"                     /* og */                                \
    "sub r11, r12, r11\n"                                                                \
    "mla lr, r11, r3, lr\n"                                                              \
    "ror r10, r10, #8\n"                                                                 \
    "sel " U ", lr, r10\n"                                                               \
    #L "0:\n"

// KexBlendRowPortable's pixels: r0 target, r1 source, r2 count. Four
// targets per load and store. Four opaque sources in a row (the inside of
// a shape) are copied as they are: the AND of the four words has alpha 255
// only when each of them has; a block whose first source is not opaque
// goes straight to the blend.
KEX_DSP_KERNEL void KexBlendRowDsp(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    __asm__ volatile(
        "push {r4-r11, lr}\n"
        KEX_DSP_GE_1010
        "subs r2, r2, #4\n"
        "blt 2f\n"
        "1:\n"
        "ldr r8, [r1]\n"
        "cmp r8, #0xFF000000\n"
        "blo 6f\n"                   /* the first is not opaque: blend */
        "ldrd r9, r10, [r1, #4]\n"
        "and r8, r8, r9\n"
        "and r8, r8, r10\n"
        "ldr r9, [r1, #12]\n"
        "and r8, r8, r9\n"
        "cmp r8, #0xFF000000\n"
        "bhs 5f\n"
        "6:\n"
        "ldmia r0, {r4-r7}\n"
        KEX_DSP_BLEND_PIXEL("r4", 11)
        KEX_DSP_BLEND_PIXEL("r5", 12)
        KEX_DSP_BLEND_PIXEL("r6", 13)
        KEX_DSP_BLEND_PIXEL("r7", 14)
        "stmia r0!, {r4-r7}\n"
        "subs r2, r2, #4\n"
        "bge 1b\n"
        "2:\n"
        "adds r2, r2, #4\n"
        "ble 4f\n"
        "3:\n"
        "ldr r4, [r0]\n"
        KEX_DSP_BLEND_PIXEL("r4", 15)
        "str r4, [r0], #4\n"
        "subs r2, r2, #1\n"
        "bne 3b\n"
        "4:\n"
        "pop {r4-r11, pc}\n"
        "5:\n"
        "ldmia r1!, {r4-r7}\n"
        "stmia r0!, {r4-r7}\n"
        "subs r2, r2, #4\n"
        "bge 1b\n"
        "b 2b\n"
        KEX_DSP_TAKES("r8"));
}

// KexAliasRowPortable on one pixel: U target, replaced by the result; the source
// is loaded from [r1] into r4, r1 advanced; r3 alpha, r5 256 - alpha, r6
// alpha in both halves; uses r7, r12 and lr. A source of 0 leaves the
// target: the pixel ends at local label L.
#define KEX_DSP_ALIAS_PIXEL(U, L)                                          \
    "ldr r4, [r1], #4\n"                                                   \
    "cbz r4, " #L "f\n"                                                    \
    "uxtb16 r7, " U "\n"                                                   \
    "uxtb16 r12, r4\n"                                                     \
    "mul r7, r7, r5\n"                                                     \
    "mla r7, r12, r3, r7\n"                                                \
    "pkhbt r12, r4, " U ", lsl #16\n"          /* ug ub og ob */           \
    "uxtb16 r12, r12, ror #8\n"                /* ug in the high half */   \
    "and lr, " U ", #0xFF00FF00\n"                                         \
    "smlsd lr, r12, r6, lr\n"                  /* + og * a - ug * a */     \
    "ror r7, r7, #8\n"                                                     \
    "sel " U ", lr, r7\n"                                                  \
    #L ":\n"

// KexAliasRowPortable's pixels: r0 target, r1 source, r2 count, r3 alpha
// (1..254). Four targets per load and store.
KEX_DSP_KERNEL void KexAliasRowDsp(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha)
{
    __asm__ volatile(
        "push {r4-r11, lr}\n"
        KEX_DSP_GE_1010
        "rsb r5, r3, #256\n"
        "orr r6, r3, r3, lsl #16\n"
        KEX_DSP_FOUR_AT_A_TIME(KEX_DSP_ALIAS_PIXEL, "r8", "r9", "r10", "r11", "r8-r11"));
}

// KexCoverRowPortable on one pixel: U target, replaced by the result; the coverage
// is loaded from [r1], r1 advanced; r3 the colour, r8 its red and blue in
// 16-bit lanes, r9 minus its green; uses r10-r12 and lr. Full coverage
// branches to local label L (KEX_DSP_TAKES: the colour).
#define KEX_DSP_COVER_PIXEL(U, L)                                          \
    "ldrb r10, [r1], #1\n"                     /* a */                     \
    "rsbs lr, r10, #255\n"                     /* Z: full coverage */      \
    "beq " #L "f\n"                                                        \
    "uxtb16 r11, " U "\n"                                                  \
    "mla r11, r11, lr, r11\n"                  /* times 256 - a */         \
    "mla r11, r8, r10, r11\n"                                              \
    "and r12, " U ", #0xFF00FF00\n"                                        \
    "uxtab lr, r9, " U ", ror #8\n"            /* ug - cg */               \
    "mls r12, lr, r10, r12\n"                  /* + (cg - ug) * a */       \
    "ror r11, r11, #8\n"                                                   \
    "sel " U ", r12, r11\n"                                                \
    #L "0:\n"

// KexCoverRowPortable's pixels: r0 target, r1 coverage bytes, r2 count,
// r3 colour (0: nothing is drawn). Four targets per load and store.
KEX_DSP_KERNEL void KexCoverRowDsp(KEXCOLOR* pPut, const KEXUBYTE* pCover, KEXINT n, KEXCOLOR Color)
{
    __asm__ volatile(
        "cmp r3, #0\n"
        "it eq\n"
        "bxeq lr\n"
        "push {r4-r11, lr}\n"
        KEX_DSP_GE_1010
        "uxtb16 r8, r3\n"
        "uxtb r9, r3, ror #8\n"
        "rsb r9, r9, #0\n"
        KEX_DSP_FOUR_AT_A_TIME(KEX_DSP_COVER_PIXEL, "r4", "r5", "r6", "r7", "r4-r7")
        KEX_DSP_TAKES("r3"));
}

// KexKeyRowPortable's pixels: r0 target, r1 source, r2 count, r3 key. Eight source
// pixels per load; a pixel equal to the key is not stored.
#define KEX_DSP_KEY_PIXEL(P, OFF) \
    "cmp " P ", r3\n"             \
    "it ne\n"                     \
    "strne " P ", [r0, #" OFF "]\n"

KEX_DSP_KERNEL void KexKeyRowDsp(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n, KEXCOLOR Key)
{
    __asm__ volatile(
        "push {r4-r11, lr}\n"
        "subs r2, r2, #8\n"
        "blt 2f\n"
        "1:\n"
        "ldmia r1!, {r4-r11}\n"
        KEX_DSP_KEY_PIXEL("r4", "0")
        KEX_DSP_KEY_PIXEL("r5", "4")
        KEX_DSP_KEY_PIXEL("r6", "8")
        KEX_DSP_KEY_PIXEL("r7", "12")
        KEX_DSP_KEY_PIXEL("r8", "16")
        KEX_DSP_KEY_PIXEL("r9", "20")
        KEX_DSP_KEY_PIXEL("r10", "24")
        KEX_DSP_KEY_PIXEL("r11", "28")
        "add r0, r0, #32\n"
        "subs r2, r2, #8\n"
        "bge 1b\n"
        "2:\n"
        "adds r2, r2, #8\n"
        "ble 4f\n"
        "3:\n"
        "ldr r4, [r1], #4\n"
        KEX_DSP_KEY_PIXEL("r4", "0")
        "add r0, r0, #4\n"
        "subs r2, r2, #1\n"
        "bne 3b\n"
        "4:\n"
        "pop {r4-r11, pc}\n");
}

// KexFillUnwrittenRowPortable: r0 target, r1 count, r2 the pixel. Four
// targets per load; only those whose alpha byte is 0 are stored.
#define KEX_DSP_UNWRITTEN_PIXEL(U, OFF) \
    "tst " U ", #0xFF000000\n"          \
    "it eq\n"                           \
    "streq r2, [r0, #" OFF "]\n"

KEX_DSP_KERNEL void KexFillUnwrittenRowDsp(KEXCOLOR* pPut, KEXINT n, KEXCOLOR p)
{
    __asm__ volatile(
        "push {r4-r7}\n"
        "subs r1, r1, #4\n"
        "blt 2f\n"
        "1:\n"
        "ldmia r0, {r4-r7}\n"
        KEX_DSP_UNWRITTEN_PIXEL("r4", "0")
        KEX_DSP_UNWRITTEN_PIXEL("r5", "4")
        KEX_DSP_UNWRITTEN_PIXEL("r6", "8")
        KEX_DSP_UNWRITTEN_PIXEL("r7", "12")
        "adds r0, r0, #16\n"
        "subs r1, r1, #4\n"
        "bge 1b\n"
        "2:\n"
        "adds r1, r1, #4\n"
        "ble 4f\n"
        "3:\n"
        "ldr r4, [r0]\n"
        KEX_DSP_UNWRITTEN_PIXEL("r4", "0")
        "adds r0, r0, #4\n"
        "subs r1, r1, #1\n"
        "bne 3b\n"
        "4:\n"
        "pop {r4-r7}\n"
        "bx lr\n");
}

// Stores r2 (the colour) into r1 pixels from r0 (nothing for r1 <= 0),
// eight pixels per store.
KEX_DSP_KERNEL void KexFillRowDsp(KEXCOLOR* p, KEXINT n, KEXCOLOR Color)
{
    __asm__ volatile(
        "cmp r1, #0\n"
        "it le\n"
        "bxle lr\n"
        "push {r4-r9}\n"
        "mov r3, r2\n"
        "mov r4, r2\n"
        "mov r5, r2\n"
        "mov r6, r2\n"
        "mov r7, r2\n"
        "mov r8, r2\n"
        "mov r9, r2\n"
        "subs r1, r1, #32\n"
        "blt 2f\n"
        "1:\n"
        "stmia r0!, {r2-r9}\n"
        "stmia r0!, {r2-r9}\n"
        "stmia r0!, {r2-r9}\n"
        "stmia r0!, {r2-r9}\n"
        "subs r1, r1, #32\n"
        "bge 1b\n"
        "2:\n"  // 0..31 pixels left in the low five bits of r1
        "tst r1, #16\n"
        "itt ne\n"
        "stmiane r0!, {r2-r9}\n"
        "stmiane r0!, {r2-r9}\n"
        "tst r1, #8\n"
        "it ne\n"
        "stmiane r0!, {r2-r9}\n"
        "tst r1, #4\n"
        "it ne\n"
        "stmiane r0!, {r2-r5}\n"
        "tst r1, #2\n"
        "it ne\n"
        "stmiane r0!, {r2-r3}\n"
        "tst r1, #1\n"
        "it ne\n"
        "strne r2, [r0]\n"
        "pop {r4-r9}\n"
        "bx lr\n");
}

// Copies r2 words from r1 to r0 (nothing for r2 <= 0), eight per load and
// store.
KEX_DSP_KERNEL void KexCopyRowDsp(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    __asm__ volatile(
        "cmp r2, #0\n"
        "it le\n"
        "bxle lr\n"
        "push {r4-r10}\n"
        "subs r2, r2, #32\n"
        "blt 2f\n"
        "1:\n"
        "ldmia r1!, {r3-r10}\n"
        "stmia r0!, {r3-r10}\n"
        "ldmia r1!, {r3-r10}\n"
        "stmia r0!, {r3-r10}\n"
        "ldmia r1!, {r3-r10}\n"
        "stmia r0!, {r3-r10}\n"
        "ldmia r1!, {r3-r10}\n"
        "stmia r0!, {r3-r10}\n"
        "subs r2, r2, #32\n"
        "bge 1b\n"
        "2:\n"  // 0..31 words left in the low five bits of r2
        "tst r2, #16\n"
        "beq 3f\n"
        "ldmia r1!, {r3-r10}\n"
        "stmia r0!, {r3-r10}\n"
        "ldmia r1!, {r3-r10}\n"
        "stmia r0!, {r3-r10}\n"
        "3:\n"
        "tst r2, #8\n"
        "beq 4f\n"
        "ldmia r1!, {r3-r10}\n"
        "stmia r0!, {r3-r10}\n"
        "4:\n"
        "tst r2, #4\n"
        "beq 5f\n"
        "ldmia r1!, {r3-r6}\n"
        "stmia r0!, {r3-r6}\n"
        "5:\n"
        "tst r2, #2\n"
        "beq 6f\n"
        "ldmia r1!, {r3-r4}\n"
        "stmia r0!, {r3-r4}\n"
        "6:\n"
        "tst r2, #1\n"
        "itt ne\n"
        "ldrne r3, [r1]\n"
        "strne r3, [r0]\n"
        "pop {r4-r10}\n"
        "bx lr\n");
}

#endif  // KEX_PIXELS_DSP

#endif  // KEX_SCREENDRV_KEXPIXELSDSP_H
