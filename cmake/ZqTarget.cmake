# Common settings of every target of the project.

# One precompiled header for the whole tree: every target reuses it, so it is
# built once and ccache can cache the compiles that include it.
add_library(zqpch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(zqpch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport)
target_precompile_headers(zqpch PRIVATE
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QList>
  <QtCore/QHash> <QtCore/QDebug> <QtSql/QSqlQuery> <QtWidgets/QWidget>
  <memory> <vector> <functional> <optional>)

function(zq_compile_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  # A header precompiled for -fPIC is refused by a -fPIE compile, so executables
  # are compiled position-independent the same way as the libraries.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
endfunction()
zq_compile_settings(zqpch)

function(zq_target target)
  zq_compile_settings(${target})
  target_precompile_headers(${target} REUSE_FROM zqpch)
endfunction()
