// The vertex stage of lit surfaces: world position, normal, tiled UV and vertex colour for
// the fragment stage.
#ifdef VERTEX
uniform mat3 dw_NormalMatrix;
in vec3 in_Position;
in vec3 in_Normal;
in vec2 in_UV;
in vec4 in_Color;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
  vec4 w = dw_Model * vec4(in_Position, 1.0);
  v_world = w.xyz;
  v_normal = dw_NormalMatrix * in_Normal;
  v_uv = in_UV * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = in_Color;
  gl_Position = dw_Proj * dw_View * w;
}
#endif
