// The RTOS seam: the operations of the real-time kernel that Kex calls, in
// the kernel's own names. On the board the kernel supplies them; on a Linux
// host the simulated board (sim/, library kex_sim) implements them on a
// virtual millisecond clock. Nothing here says how; each comment says what a
// caller may rely on.
#ifndef KEX_PLATFORM_MQX_H
#define KEX_PLATFORM_MQX_H

#include <stddef.h>
#include <stdint.h>

// ---- Scalar types of the kernel interface ---------------------------------
typedef uint32_t _mqx_uint;       // unsigned kernel word; error codes, counts
typedef int32_t _mqx_int;         // signed kernel word; byte counts, results
typedef size_t _mem_size;         // size of a heap block in bytes
typedef uint32_t _task_id;        // 0 (MQX_NULL_TASK_ID) is never a task
typedef uint32_t _processor_number;
typedef uint32_t uint_32;
typedef int32_t int_32;
typedef uint16_t uint_16;
typedef int16_t int_16;
typedef uint8_t uint_8;
typedef int8_t int_8;
typedef uint8_t boolean;          // kernel truth value: 0 false, else true

#define MQX_OK 0u                 // success of every _mqx_uint result
#define MQX_NULL_TASK_ID ((_task_id)0)
#define MQX_INVALID_LWSEM 0x62u   // the semaphore was destroyed or never created
#define MQX_INVALID_POINTER 0x0Du // null or foreign pointer passed
#define MQX_CANNOT_CALL_FUNCTION_FROM_ISR 0x1Eu  // blocking call outside a task

#ifdef __cplusplus
extern "C" {
#endif

// ---- Tasks -----------------------------------------------------------------

// Entry function of a task. The parameter is the creation parameter of the
// task, truncated to 32 bits (none of Kex's tasks reads it).
typedef void (*TASK_FPTR)(uint_32);

// One record of a task template list; the fields are in this order. The list
// of the application ends with an all-zero record.
typedef struct task_template_struct {
  _mqx_uint TASK_TEMPLATE_INDEX;  // 1..n; 0 only in run-time templates
  TASK_FPTR TASK_ADDRESS;         // entry function
  _mem_size TASK_STACKSIZE;       // stack bytes the task asks for
  _mqx_uint TASK_PRIORITY;        // lower numbers run first
  const char* TASK_NAME;          // shown by diagnostics
  _mqx_uint TASK_ATTRIBUTES;      // MQX_AUTO_START_TASK: started at boot
  uintptr_t CREATION_PARAMETER;   // handed to the entry function
  _mqx_uint DEFAULT_TIME_SLICE;   // 0: no time slicing (the only value used)
} TASK_TEMPLATE_STRUCT, *TASK_TEMPLATE_STRUCT_PTR;

#define MQX_AUTO_START_TASK 0x01u

// The application's task template list, defined by the application (the
// board boots the tasks whose attributes hold MQX_AUTO_START_TASK, in list
// order). The host simulator uses the list linked into it.
extern TASK_TEMPLATE_STRUCT MQX_template_list[];

// Creates and starts a task. With template_index 0, create_parameter is the
// address of a TASK_TEMPLATE_STRUCT built by the caller (it is copied; the
// caller may reuse it); otherwise it is the creation parameter of template
// template_index of MQX_template_list. Returns the new task's id, or
// MQX_NULL_TASK_ID when it cannot be created. A new task more urgent than the
// caller runs before this call returns.
_task_id _task_create(_processor_number processor, _mqx_uint template_index,
                      uintptr_t create_parameter);

// The id of the calling task.
_task_id _task_get_id(void);

// Stores the priority of the task task_id in *priority_ptr; MQX_OK, or an
// error code (and *priority_ptr unchanged) for an unknown id.
_mqx_uint _task_get_priority(_task_id task_id, _mqx_uint* priority_ptr);

// The calling task stops for good (nothing in Kex wakes it again).
void _task_block(void);

// Ends the whole system with the given code; does not return.
#ifdef __cplusplus
[[noreturn]]
#endif
void _mqx_exit(_mqx_uint error);

// The calling task gives up for good after an error it cannot handle; where
// names the function that gave up. A board may simply return, and the caller
// then spins for good (the firmware's KexLoopForever); the host board instead
// ends the run as a fatal error naming where and the task, and never returns.
void KexBoardHalt(const char* where);

// The calling task cannot go on: it needed size bytes that the heap could not
// give (_mem_alloc answered NULL). A board may simply return, and the caller
// then ends the system with _mqx_exit(1); the boards in this tree instead end
// the run as out of memory naming the task, and never return.
void KexBoardOutOfMemory(_mem_size size);

// ---- Lightweight semaphores ---------------------------------------------------

// A counting semaphore; the caller owns the storage, the kernel owns the
// contents (touch them only through the calls below).
typedef struct lwsem_struct {
  volatile _mqx_int VALUE;  // current count
  void* WAITERS;            // kernel bookkeeping of blocked tasks
  _mqx_uint VALID;          // set by _lwsem_create, cleared by _lwsem_destroy
} LWSEM_STRUCT, *LWSEM_STRUCT_PTR;

// Makes *sem a semaphore with the given count. MQX_OK on success.
_mqx_uint _lwsem_create(LWSEM_STRUCT_PTR sem, _mqx_int initial_count);
// Blocks (without time-out) while the count is 0, then decrements it.
// Waiters are served first come, first served. MQX_OK, or an error when the
// semaphore is invalid or is destroyed while the caller waits.
_mqx_uint _lwsem_wait(LWSEM_STRUCT_PTR sem);
// Decrements the count and returns TRUE (1) only if it was positive; never
// blocks. A task that polls in a loop lets time pass as a board's processor
// would: after many polls that found nothing, a more urgent task that falls
// due meanwhile runs before the poll returns, as after an interrupt.
boolean _lwsem_poll(LWSEM_STRUCT_PTR sem);
// Increments the count or hands it to the longest waiter; when that waiter is
// more urgent than the caller, it runs before this call returns. MQX_OK.
_mqx_uint _lwsem_post(LWSEM_STRUCT_PTR sem);
// Invalidates the semaphore; tasks still waiting on it return an error.
_mqx_uint _lwsem_destroy(LWSEM_STRUCT_PTR sem);

// ---- Time ----------------------------------------------------------------------

// Suspends the calling task for at least ms milliseconds; tasks that fall due
// at the same moment wake in the order in which they went to sleep. 0 lets
// every other ready task of the same priority run first.
void _time_delay(uint_32 ms);

// ---- Heap ------------------------------------------------------------------------

// A block of at least size bytes, aligned for any type, or NULL when the heap
// cannot meet the request, whatever its size (none wraps around). (On the
// boards in this tree the block is zero-filled, and the first refused request
// of a run is reported on the standard error.)
void* _mem_alloc(_mem_size size);
// Gives back a block from _mem_alloc. MQX_OK; an error for NULL or a pointer
// that did not come from _mem_alloc.
_mqx_uint _mem_free(void* mem_ptr);
// Sets size bytes at mem_ptr to 0.
void _mem_zero(void* mem_ptr, _mem_size size);

// ---- Console ---------------------------------------------------------------------

// printf-style formatted output to the console; the number of characters
// written. The host build checks the arguments against the format; the board
// build does not (its uint32_t is unsigned long, so the texts that print
// 32-bit kernel words with %x or %d would all be flagged there).
_mqx_int _io_printf(const char* format, ...)
#if defined(__GNUC__) && !(defined(__arm__) && !defined(__linux__))
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#ifdef __cplusplus
}
#endif

#endif  // KEX_PLATFORM_MQX_H
