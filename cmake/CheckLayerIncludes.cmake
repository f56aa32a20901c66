cmake_minimum_required(VERSION 3.25)
# Fails when a source includes a header of a higher layer, or a library that only a lower
# layer may call. Run as: cmake -DSOURCE_DIR=<top> -P CheckLayerIncludes.cmake
#
# Layers, low to high, by the folders under src/ that hold them. A folder that does not
# exist (yet) is simply not scanned.
set(layer_platform 0)
set(layer_service 1)
set(layer_playback 2)
set(layer_ui 3)
set(folders_platform platform)
set(folders_service service)
set(folders_playback playback)
set(folders_ui app Pages Controls converters)
set(layers platform service playback ui)
# Libraries behind the platform layer: libcurl, libmpv and qtkeychain are its own.
set(private_headers_platform "curl/" "mpv/" "qt6keychain/")

# The layer of the first folder of an include path; empty for any other.
function(layer_of_folder folder result)
    set(found "")
    foreach(layer ${layers})
        if(folder IN_LIST folders_${layer})
            set(found ${layer})
        endif()
    endforeach()
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(layer ${layers})
    foreach(folder ${folders_${layer}})
        if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
            continue()
        endif()
        file(GLOB_RECURSE sources ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp
             ${SOURCE_DIR}/src/${folder}/*.hpp)
        foreach(source ${sources})
            file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
            foreach(line ${lines})
                string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1"
                       included "${line}")
                file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
                string(FIND "${included}" "/" slash)
                if(slash GREATER 0)
                    string(SUBSTRING "${included}" 0 ${slash} first)
                    layer_of_folder(${first} target)
                    if(target AND layer_${target} GREATER layer_${layer})
                        list(APPEND faults "${shown}: ${layer} includes ${target} (${included})")
                    endif()
                endif()
                if(NOT layer STREQUAL "platform")
                    foreach(prefix ${private_headers_platform})
                        string(FIND "${included}" "${prefix}" at)
                        if(at EQUAL 0)
                            list(APPEND faults
                                 "${shown}: ${layer} includes ${included}, which only platform calls")
                        endif()
                    endforeach()
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes against the layers (platform < service < playback < ui):\n  ${text}")
endif()
