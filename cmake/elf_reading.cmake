# Reading ELF files with readelf, for the binary checks and the package:
# include() it from a script or a project.

# readelf -W with the given options and file; fails the script when readelf does.
function(readelf out)
  execute_process(COMMAND readelf -W ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE text)
  if(failed)
    message(FATAL_ERROR "readelf ${ARGN} failed")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The names in a file's dynamic section rows of one kind (NEEDED, SONAME), sorted.
function(dynamic_names file kind out)
  readelf(text -d ${file})
  string(REGEX MATCHALL "\\(${kind}\\) +[A-Za-z ]+: \\[[^]\n]*\\]" rows "${text}")
  string(REGEX REPLACE "[^;]*\\[([^];]*)\\]" "\\1" names "${rows}")
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The newest GLIBC_ symbol version that a file needs, or 0 for none.
function(newest_glibc_version file out)
  readelf(versions -V ${file})
  string(REGEX MATCHALL "Name: GLIBC_[0-9]+\\.[0-9]+(\\.[0-9]+)?" glibc_names "${versions}")
  set(newest 0)
  foreach(name IN LISTS glibc_names)
    string(REPLACE "Name: GLIBC_" "" version "${name}")
    if(version VERSION_GREATER newest)
      set(newest ${version})
    endif()
  endforeach()
  set(${out} ${newest} PARENT_SCOPE)
endfunction()
