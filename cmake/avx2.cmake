# The files whose stages run eight floats at a time are built for AVX2, without fused
# multiply-add (which would round a*b+c once and change the sound's bits); the rest of the organ
# stays SSE2, and the code asks the processor before it calls into them.
function(twx9_build_for_avx2)
  set(options -mavx2 -mno-fma)
  if(WIN32)
    # The Windows compiler cannot align its stack to the 32 bytes that AVX spills ask for; the
    # assembler then writes every aligned vector move as an unaligned one.
    list(APPEND options -Wa,-muse-unaligned-vector-move)
  endif()
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()

# Files built for SSE2 that hold functions built for AVX2 (TWX9_BUILT_FOR_AVX2): on Windows their
# aligned vector moves go unaligned too, for the same reason.
function(twx9_holds_avx2_functions)
  if(WIN32)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS
      -Wa,-muse-unaligned-vector-move)
  endif()
endfunction()
