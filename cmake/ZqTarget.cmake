# Common settings of every target of the project.
function(zq_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QList>
    <QtCore/QHash> <QtCore/QDebug> <QtSql/QSqlQuery> <QtWidgets/QWidget>
    <memory> <vector> <functional> <optional>)
endfunction()
