# Precompiled headers for CI's sanitizer build. Parsing the Qt, standard and
# GoogleTest headers that nearly every file includes is most of that build's
# time; with these they are parsed once per target. The other builds go
# without, so they still prove that each file includes what it uses.

# Qt Core and the standard library: every target of ours.
set(TAVOLEX_PCH_CORE
  <QByteArray> <QDateTime> <QFuture> <QHash> <QList> <QObject> <QString> <QStringList>
  <algorithm> <functional> <memory> <optional> <utility>)
# Qt Widgets: the screens, the application and their tests.
set(TAVOLEX_PCH_UI ${TAVOLEX_PCH_CORE}
  <QAbstractButton> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPointer> <QScrollArea>
  <QVBoxLayout> <QWidget>)

# tavolex_pch(<target> CORE|UI [TEST]): TEST adds GoogleTest.
function(tavolex_pch target genere)
  if(NOT TAVOLEX_PCH)
    return()
  endif()
  set(intestazioni ${TAVOLEX_PCH_${genere}})
  if("TEST" IN_LIST ARGN)
    list(APPEND intestazioni <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${intestazioni})
endfunction()
