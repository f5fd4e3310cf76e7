# vyk_copy_attribute_definitions(<target>)
#
# Copies the attribute-definition file of the drawing projects
# (cad/drawing/data/Tarnwick.adf) beside the program <target> after each link:
# drawing projects look for it in the running program's folder.
function(vyk_copy_attribute_definitions target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${PROJECT_SOURCE_DIR}/cad/drawing/data/Tarnwick.adf $<TARGET_FILE_DIR:${target}>/Tarnwick.adf
    VERBATIM)
endfunction()
