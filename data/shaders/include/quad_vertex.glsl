// The vertex stage of the screen and blit passes: position through the matrices, UV through.
#ifdef VERTEX
in vec3 in_Position;
in vec2 in_UV;
out vec2 v_uv;
void main() {
  v_uv = in_UV;
  gl_Position = dw_Proj * dw_View * dw_Model * vec4(in_Position, 1.0);
}
#endif
