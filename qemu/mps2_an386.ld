/* Memory map of the emulated Cortex-M4 board (mps2-an386):
 *   0x00000000  4 MB  code memory: vector table, code, constants, initial data
 *   0x20000000  4 MB  data memory: data, bss, the board's stack, the
 *                     exception handlers' stack
 *   0x21000000 16 MB  external memory: the heap (frame buffers, surfaces,
 *                     task stacks, resources), as on the tower board
 */
ENTRY(KexResetHandler)

MEMORY
{
  CODE (rx)  : ORIGIN = 0x00000000, LENGTH = 4M
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
  EXT  (rwx) : ORIGIN = 0x21000000, LENGTH = 16M
}

MAIN_STACK_SIZE = 64K;
HANDLER_STACK_SIZE = 4K;

SECTIONS
{
  .vectors :
  {
    KEEP(*(.vectors))
  } > CODE

  .text :
  {
    *(.text .text.*)
    *(.glue_7) *(.glue_7t)
    KEEP(*(.init)) KEEP(*(.fini))
  } > CODE

  .rodata :
  {
    *(.rodata .rodata.*)
  } > CODE

  .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > CODE
  .ARM.exidx :
  {
    __exidx_start = .;
    *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    __exidx_end = .;
  } > CODE

  .init_array :
  {
    __preinit_array_start = .;
    KEEP(*(.preinit_array))
    __preinit_array_end = .;
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    __fini_array_start = .;
    KEEP(*(SORT(.fini_array.*)))
    KEEP(*(.fini_array))
    __fini_array_end = .;
  } > CODE

  .data : ALIGN(8)
  {
    __data_start = .;
    *(.data .data.*)
    . = ALIGN(8);
    __data_end = .;
  } > DATA AT > CODE
  __data_load = LOADADDR(.data);

  .bss (NOLOAD) : ALIGN(8)
  {
    __bss_start__ = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(8);
    __bss_end__ = .;
  } > DATA

  .main_stack (NOLOAD) : ALIGN(8)
  {
    __main_stack_limit = .;
    . += MAIN_STACK_SIZE;
    __main_stack_top = .;
  } > DATA

  .handler_stack (NOLOAD) : ALIGN(8)
  {
    . += HANDLER_STACK_SIZE;
    __handler_stack_top = .;
  } > DATA

  .heap (NOLOAD) : ALIGN(8)
  {
    __heap_start = .;
    end = .;
  } > EXT
  __heap_end = ORIGIN(EXT) + LENGTH(EXT);
}
