// The lightweight GPIO seam: one input or output pin per LWGPIO_STRUCT.
#ifndef KEX_PLATFORM_LWGPIO_H
#define KEX_PLATFORM_LWGPIO_H

#include "platform/mqx.h"

typedef uint32_t LWGPIO_PIN_ID;  // LWGPIO_PORT_x | LWGPIO_PINn

#define LWGPIO_PORT_A (0u << 5)
#define LWGPIO_PORT_B (1u << 5)
#define LWGPIO_PORT_C (2u << 5)
#define LWGPIO_PORT_D (3u << 5)
#define LWGPIO_PORT_E (4u << 5)
#define LWGPIO_PORT_F (5u << 5)
#define LWGPIO_PIN(n) ((uint32_t)(n) & 31u)
#define LWGPIO_PIN28 LWGPIO_PIN(28)

// The card-detect line of the SD card slot: port E pin 28, low while a card is in.
#define BSP_SDCARD_DETECT_PIN (LWGPIO_PORT_E | LWGPIO_PIN28)
// Pin multiplexer value that makes port E pin 28 a GPIO.
#define LWGPIO_MUX_E28_GPIO 1u

typedef enum { LWGPIO_DIR_INPUT = 0, LWGPIO_DIR_OUTPUT = 1, LWGPIO_DIR_NOCHANGE = 2 } LWGPIO_DIR;
typedef enum { LWGPIO_VALUE_LOW = 0, LWGPIO_VALUE_HIGH = 1, LWGPIO_VALUE_NOCHANGE = 2 } LWGPIO_VALUE;

#define LWGPIO_ATTR_PULL_UP 1u  // attribute: internal pull-up
#define LWGPIO_AVAL_ENABLE 1u
#define LWGPIO_AVAL_DISABLE 0u

// A pin handle; filled by lwgpio_init, read only by the calls below.
typedef struct lwgpio_struct {
  LWGPIO_PIN_ID PIN_ID;
  uint32_t FLAGS;
} LWGPIO_STRUCT, *LWGPIO_STRUCT_PTR;

#ifdef __cplusplus
extern "C" {
#endif
// Binds handle to pin id and sets its direction (and, for outputs, its value
// unless LWGPIO_VALUE_NOCHANGE). TRUE when the pin exists.
boolean lwgpio_init(LWGPIO_STRUCT_PTR handle, LWGPIO_PIN_ID id, LWGPIO_DIR dir,
                    LWGPIO_VALUE value);
// Selects the pin multiplexer alternative (e.g. LWGPIO_MUX_E28_GPIO).
void lwgpio_set_functionality(LWGPIO_STRUCT_PTR handle, uint_32 function);
// Sets a pin attribute (LWGPIO_ATTR_PULL_UP ...) to value; TRUE when supported.
boolean lwgpio_set_attribute(LWGPIO_STRUCT_PTR handle, uint_32 attribute_id, uint_32 value);
// The level of the pin now.
LWGPIO_VALUE lwgpio_get_value(LWGPIO_STRUCT_PTR handle);
#ifdef __cplusplus
}
#endif

#endif  // KEX_PLATFORM_LWGPIO_H
