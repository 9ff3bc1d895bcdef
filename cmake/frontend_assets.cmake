# The front end: built by Vite into the build folder, then compressed and embedded into the
# executable as the library quorel_assets (quorel_lib::embedded_assets, src/assets.h).
set(FRONTEND_DIR ${CMAKE_SOURCE_DIR}/frontend)
set(FRONTEND_DIST ${CMAKE_BINARY_DIR}/frontend-dist)
set(ASSETS_OUT ${CMAKE_BINARY_DIR}/generated/assets)
set(FRONTEND_STAMP ${CMAKE_BINARY_DIR}/frontend-dist.stamp)

find_program(NPM_EXECUTABLE npm REQUIRED)
file(GLOB_RECURSE FRONTEND_INPUTS CONFIGURE_DEPENDS
  ${FRONTEND_DIR}/src/* ${FRONTEND_DIR}/public/*)
file(GLOB FRONTEND_CONFIG CONFIGURE_DEPENDS
  ${FRONTEND_DIR}/*.json ${FRONTEND_DIR}/*.ts ${FRONTEND_DIR}/*.js ${FRONTEND_DIR}/*.mjs ${FRONTEND_DIR}/*.html)

# The build settings the front end reads (import.meta.env). The file is a dependency, so changing
# a setting rebuilds the front end.
set(FRONTEND_ENV_FILE ${CMAKE_BINARY_DIR}/generated/frontend.env)
file(CONFIGURE OUTPUT ${FRONTEND_ENV_FILE} CONTENT "VITE_BACKEND_URL=${QUOREL_BACKEND_URL}
VITE_RECOGNITION_URL=${QUOREL_RECOGNITION_URL}
VITE_ERROR_REPORT_DSN=${QUOREL_ERROR_REPORT_DSN}
VITE_OAUTH_CLIENT_ID=${QUOREL_OAUTH_CLIENT_ID}
VITE_WEB_APP_URL=${QUOREL_WEB_APP_URL}
VITE_ANALYTICS_HOST=${QUOREL_ANALYTICS_HOST}
VITE_ANALYTICS_KEY=${QUOREL_ANALYTICS_KEY}
")
file(STRINGS ${FRONTEND_ENV_FILE} FRONTEND_ENV)

add_custom_command(
  OUTPUT ${FRONTEND_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env ${FRONTEND_ENV} ${NPM_EXECUTABLE} run build -- --outDir ${FRONTEND_DIST} --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${FRONTEND_STAMP}
  WORKING_DIRECTORY ${FRONTEND_DIR}
  DEPENDS ${FRONTEND_INPUTS} ${FRONTEND_CONFIG} ${FRONTEND_ENV_FILE}
  COMMENT "Building the front end (npm run build)"
  VERBATIM)

set(ASSETS_GENERATED
  ${ASSETS_OUT}/embedded_assets.cpp ${ASSETS_OUT}/embedded_assets.S
  ${ASSETS_OUT}/embedded_assets.bin ${ASSETS_OUT}/window_icon.rgba)
add_custom_command(
  OUTPUT ${ASSETS_GENERATED}
  COMMAND quorel_embed_assets --dist ${FRONTEND_DIST} --icon ${FRONTEND_DIR}/src/assets/32x32.png
          --out ${ASSETS_OUT} --include src/assets.h --namespace quorel_lib
  DEPENDS ${FRONTEND_STAMP} quorel_embed_assets ${FRONTEND_DIR}/src/assets/32x32.png
  COMMENT "Embedding the front end"
  VERBATIM)
set_source_files_properties(${ASSETS_OUT}/embedded_assets.S PROPERTIES
  OBJECT_DEPENDS "${ASSETS_OUT}/embedded_assets.bin;${ASSETS_OUT}/window_icon.rgba")

add_library(quorel_assets STATIC ${ASSETS_OUT}/embedded_assets.cpp ${ASSETS_OUT}/embedded_assets.S)
target_include_directories(quorel_assets PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(quorel_assets PUBLIC quorel_shell)
