// Scalar types of the Kex GUI library. Everything the library and the
// application compute with is one of these fixed-width integers.
#ifndef KEX_CORE_KEXTYPES_H
#define KEX_CORE_KEXTYPES_H

#include <stdint.h>
#include <stddef.h>

typedef int32_t  KEXBOOL;    // FALSE 0, TRUE 1; any nonzero value counts as true
typedef int32_t  KEXINT;
typedef uint32_t KEXUINT;    // resource ids, colour ids
typedef int32_t  KEXLONG;
typedef uint32_t KEXULONG;   // flag words
typedef int16_t  KEXSHORT;   // coordinates
typedef uint16_t KEXUSHORT;  // object ids, message types and parameters
typedef int8_t   KEXBYTE;
typedef uint8_t  KEXUBYTE;
typedef uint16_t KEXCHAR;    // one character of display text (16-bit)
typedef char     KEXCT;      // narrow text: file names, console output
typedef uint32_t KEXCOLOR;   // 0xAARRGGBB
typedef int32_t  KexFixed;   // fixed point, 10 fraction bits

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#endif  // KEX_CORE_KEXTYPES_H
